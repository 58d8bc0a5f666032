/*
 * Parses a style sheet in one pass over its characters, keeping the position and the line number
 * in step. run() gathers selector text up to each brace and hands the body to readBlock, which
 * splits it into declarations. Comments and quoted strings are skipped whole by the same helpers
 * in both places, so braces or semicolons inside them are not structure. The first error stops
 * parsing.
 */
#include "skins/SkinSheet.h"

#include "base/Texts.h"

#include <algorithm>

namespace skins {

QString Rule::value(const QString& name) const {
    // Scanning from the end makes the last of repeated declarations win: "color: red; color: blue"
    // gives "blue".
    for (auto it = declarations.crbegin(); it != declarations.crend(); ++it)
        if (it->name == name)
            return it->value;
    return {};
}

namespace {

QString expected(int line, const QString& what) {
    return tx(Tx::SkinSheetExpected).arg(line).arg(what);
}

QString unexpected(int line, const QString& what) {
    return tx(Tx::SkinSheetUnexpected).arg(line).arg(what);
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_');
}

class Parser {
public:
    // Holds only a reference to the text, so a Parser must not outlive it; parseSheet uses one
    // only within the call.
    explicit Parser(const QString& text) : s_(text) {}

    ParsedSheet run() {
        ParsedSheet out;
        QString selector;
        int selectorLine = 0;
        while (pos_ < s_.size() && out.error.isEmpty()) {
            const QChar c = s_.at(pos_);
            if (startsComment()) {
                out.error = skipComment();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                const int start = pos_;
                out.error = skipString();
                // The quoted text, quotes included, stays part of the selector, so an attribute
                // such as [text="{"] does not open a block.
                selector += s_.mid(start, pos_ - start);
            } else if (c == QLatin1Char('{')) {
                const QString text = selector.simplified();
                if (text.isEmpty()) {
                    out.error = unexpected(line_, QStringLiteral("{"));
                    break;
                }
                ++pos_;
                Rule rule;
                rule.line = selectorLine;
                for (const QString& part : text.split(QLatin1Char(',')))
                    rule.selectors << part.trimmed();
                // An empty part means a stray comma, as in "QLabel, {" or "QLabel,,QMenu {".
                if (rule.selectors.contains(QString())) {
                    out.error = unexpected(selectorLine, QStringLiteral(","));
                    break;
                }
                out.error = readBlock(&rule);
                out.rules << rule;
                selector.clear();
            } else if (c == QLatin1Char('}')) {
                out.error = unexpected(line_, QStringLiteral("}"));
            } else {
                // The line is taken at the selector's first visible character, so blank lines
                // before it do not shift the line an error names.
                if (selector.trimmed().isEmpty() && !c.isSpace())
                    selectorLine = line_;
                selector += c;
                advance();
            }
        }
        // Text after the last rule that never reached a brace is an unfinished selector; a sheet
        // of only comments and whitespace has no rules and is refused.
        if (out.error.isEmpty() && !selector.trimmed().isEmpty())
            out.error = expected(line_, QStringLiteral("{"));
        if (out.error.isEmpty() && out.rules.isEmpty())
            out.error = tx(Tx::SkinSheetNoRules);
        return out;
    }

private:
    void advance() {
        if (s_.at(pos_) == QLatin1Char('\n'))
            ++line_;
        ++pos_;
    }

    bool startsComment() const {
        return s_.at(pos_) == QLatin1Char('/') && pos_ + 1 < s_.size() &&
               s_.at(pos_ + 1) == QLatin1Char('*');
    }

    QString skipComment() {
        const int startLine = line_;
        pos_ += 2;
        while (pos_ + 1 < s_.size()) {
            if (s_.at(pos_) == QLatin1Char('*') && s_.at(pos_ + 1) == QLatin1Char('/')) {
                pos_ += 2;
                return {};
            }
            advance();
        }
        // An unclosed comment runs to the end, and the error names the line where it opened.
        pos_ = int(s_.size());
        return expected(startLine, QStringLiteral("*/"));
    }

    QString skipString() {
        const QChar quote = s_.at(pos_);
        const int startLine = line_;
        ++pos_;
        while (pos_ < s_.size()) {
            const QChar c = s_.at(pos_);
            // A backslash and the character after it are taken together, so an escaped quote does
            // not close the string.
            if (c == QLatin1Char('\\') && pos_ + 1 < s_.size()) {
                pos_ += 2;
                continue;
            }
            // A line break ends a string without closing it; this is reported as a missing quote
            // at the line where the string began.
            if (c == QLatin1Char('\n'))
                break;
            ++pos_;
            if (c == quote)
                return {};
        }
        return expected(startLine, QString(quote));
    }

    // The declarations up to the closing brace; pos_ stands after the opening one.
    QString readBlock(Rule* rule) {
        const int openLine = line_;
        QString current;
        int currentLine = line_;
        while (pos_ < s_.size()) {
            const QChar c = s_.at(pos_);
            if (startsComment()) {
                if (QString e = skipComment(); !e.isEmpty())
                    return e;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                const int start = pos_;
                if (QString e = skipString(); !e.isEmpty())
                    return e;
                current += s_.mid(start, pos_ - start);
            } else if (c == QLatin1Char(';') || c == QLatin1Char('}')) {
                // Both ";" and "}" end the current declaration, so the last one in a block needs
                // no semicolon.
                if (QString e = addDeclaration(rule, current, currentLine); !e.isEmpty())
                    return e;
                current.clear();
                ++pos_;
                if (c == QLatin1Char('}'))
                    return {};
            } else if (c == QLatin1Char('{')) {
                // Nested blocks are not accepted.
                return unexpected(line_, QStringLiteral("{"));
            } else {
                if (current.trimmed().isEmpty() && !c.isSpace())
                    currentLine = line_;
                current += c;
                advance();
            }
        }
        return expected(openLine, QStringLiteral("}"));
    }

    static QString addDeclaration(Rule* rule, const QString& text, int line) {
        const QString t = text.trimmed();
        // Empty declarations, from ";;" or from a ";" just before "}", are dropped.
        if (t.isEmpty())
            return {};
        // Only the first colon splits, so "image: url(a:b)" gives the name "image" and the value
        // "url(a:b)".
        const int colon = int(t.indexOf(QLatin1Char(':')));
        if (colon < 0)
            return expected(line, QStringLiteral(":"));
        const QString name = t.left(colon).trimmed().toLower();
        if (name.isEmpty())
            return unexpected(line, QStringLiteral(":"));
        if (!std::all_of(name.begin(), name.end(), isNameChar))
            return unexpected(line, t.left(colon).trimmed().left(40));
        rule->declarations << Declaration{name, t.mid(colon + 1).trimmed(), line};
        return {};
    }

    const QString& s_;
    int pos_ = 0;
    int line_ = 1;
};

} // namespace

ParsedSheet parseSheet(const QString& text) {
    return Parser(text).run();
}

} // namespace skins
