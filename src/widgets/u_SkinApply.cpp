#include "widgets/u_SkinApply.h"

#include "base/Texts.h"
#include "skins/SkinCatalog.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QStyleFactory>

namespace {

QString g_applied;

void useFusion() {
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

} // namespace

QString applySkin(const QString& name) {
    useFusion();
    const QString path = skins::sheetPath(name);
    const skins::LoadedSheet sheet = path.isEmpty() ? skins::LoadedSheet{} : skins::loadSheet(path);
    if (!path.isEmpty() && sheet.ok()) {
        qApp->setStyleSheet(sheet.text);
        g_applied = name.trimmed();
        return {};
    }
    const QString reason = path.isEmpty() ? tx(Tx::SkinSheetNoRules) : sheet.error;
    const skins::LoadedSheet fallback = skins::loadSheet(skins::sheetPath(skins::kDefaultSkin));
    qApp->setStyleSheet(fallback.ok() ? fallback.text : QString());
    g_applied = fallback.ok() ? skins::kDefaultSkin : QString();
    const bool defaultMissing = name.trimmed() == skins::kDefaultSkin &&
                                !QFileInfo::exists(skins::sheetPath(skins::kDefaultSkin));
    if (defaultMissing)
        return {};
    return tx(Tx::SkinFallback).arg(path.isEmpty() ? name : path, reason);
}

QString appliedSkin() {
    return g_applied;
}
