/*
 * Applies a named style to the whole application in three steps. It forces the Fusion style,
 * builds a palette from the sheet's colours, and then sets the sheet text as the application style
 * sheet. The applied name is recorded in a file-local string that appliedSkin returns. When the
 * named sheet has no path or fails to load, the default skin's sheet is applied instead and the
 * returned text gives the reason. If the default fails too, the standard Fusion palette is used
 * with no sheet.
 */
#include "widgets/u_SkinApply.h"

#include "base/Texts.h"
#include "skins/SkinCatalog.h"
#include "skins/SkinColours.h"

#include <QApplication>
#include <QFileInfo>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

QString g_applied;

void useFusion() {
    // The style is replaced only when it is not Fusion already, so repeated skin changes do not
    // create a new style object.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

QColor colour(const skins::Rgb& c) {
    return QColor(c.r, c.g, c.b);
}

// The palette in the sheet's colours, for what the sheet leaves to the Fusion style.
void applyPalette(const skins::ParsedSheet* sheet) {
    // Starting from Fusion's standard palette, not the current one, means roles this sheet leaves
    // unset get the style's defaults and not the previous skin's colours; with a null sheet this
    // palette is used unchanged.
    QPalette p = QApplication::style()->standardPalette();
    if (sheet) {
        const skins::SkinColours c = skins::skinColours(*sheet);
        // A role whose colour the sheet does not give keeps its standard value.
        const auto set = [&p](QPalette::ColorRole role, const std::optional<skins::Rgb>& rgb) {
            if (rgb)
                p.setColor(role, colour(*rgb));
        };
        set(QPalette::Window, c.window);
        set(QPalette::WindowText, c.windowText);
        set(QPalette::Base, c.base);
        set(QPalette::AlternateBase, c.alternateBase ? c.alternateBase : c.base);
        set(QPalette::Text, c.text);
        set(QPalette::Button, c.button);
        set(QPalette::ButtonText, c.buttonText);
        set(QPalette::Highlight, c.highlight);
        set(QPalette::HighlightedText, c.highlightedText);
        set(QPalette::ToolTipBase, c.toolTipBase);
        set(QPalette::ToolTipText, c.toolTipText);
        set(QPalette::PlaceholderText, c.disabledText);
        // The same colour serves as placeholder text and as the Disabled group's text in the three
        // text roles.
        if (c.disabledText)
            for (QPalette::ColorRole role :
                 {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                p.setColor(QPalette::Disabled, role, colour(*c.disabledText));
    }
    QApplication::setPalette(p);
}

} // namespace

QString applySkin(const QString& name) {
    useFusion();
    const QString path = skins::sheetPath(name);
    // An empty path yields a default-constructed sheet, which is never loaded; the condition below
    // checks the path first.
    const skins::LoadedSheet sheet = path.isEmpty() ? skins::LoadedSheet{} : skins::loadSheet(path);
    if (!path.isEmpty() && sheet.ok()) {
        applyPalette(&sheet.parsed);
        qApp->setStyleSheet(sheet.text);
        g_applied = name.trimmed();
        return {};
    }
    const QString reason = path.isEmpty() ? tx(Tx::SkinSheetNoRules) : sheet.error;
    const skins::LoadedSheet fallback = skins::loadSheet(skins::sheetPath(skins::kDefaultSkin));
    applyPalette(fallback.ok() ? &fallback.parsed : nullptr);
    qApp->setStyleSheet(fallback.ok() ? fallback.text : QString());
    // The name is recorded as empty when even the default could not be loaded.
    g_applied = fallback.ok() ? skins::kDefaultSkin : QString();
    // Asking for the default while its file is absent counts as the plain Fusion look and not as
    // an error, so no message is returned.
    const bool defaultMissing = name.trimmed() == skins::kDefaultSkin &&
                                !QFileInfo::exists(skins::sheetPath(skins::kDefaultSkin));
    if (defaultMissing)
        return {};
    // For a name without a sheet path, the message names the name itself and the no-rules text.
    // Otherwise it names the file path and the loader's error.
    return tx(Tx::SkinFallback).arg(path.isEmpty() ? name : path, reason);
}

QString appliedSkin() {
    return g_applied;
}
