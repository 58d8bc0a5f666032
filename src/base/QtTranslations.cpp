/*
 * Keeps at most one translator for Qt's own texts installed, held in a guarded pointer that
 * survives between calls.
 */
#include "base/QtTranslations.h"

#include "base/Texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

// Owned by the application object, so it goes with it; the pointer forgets it then.
QPointer<QTranslator>& installed() {
    static QPointer<QTranslator> translator;
    return translator;
}

} // namespace

bool useQtTranslations(int language) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    QPointer<QTranslator>& current = installed();
    // The old translator is removed first, so switching to another language leaves none behind and
    // repeated calls never stack.
    if (current) {
        QCoreApplication::removeTranslator(current);
        delete current;
    }
    if (effectiveLanguage(language) != 1)
        return false;
    // Parented to the application, so it is deleted along with it.
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // When loading fails, nothing stays installed and the result is false.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    current = translator;
    return true;
}
