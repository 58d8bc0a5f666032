/*
 * Builds the style-choice panel: a captioned list of style names beside a preview. choose is the
 * one path for clicks, double clicks and Enter. It applies the style, stores the name and index
 * that are actually shown, and emits skinChosen. reload rebuilds the list and reselects the stored
 * choice. storeSelection writes the selected name to the ini file separately, for the owning
 * dialog to call.
 */
#include "widgets/u_SkinPicker.h"

#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "skins/SkinCatalog.h"
#include "widgets/u_SkinApply.h"
#include "widgets/u_SkinPreview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

SkinPicker::SkinPicker(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SkinPicker"));
    nameLabel_ = new QLabel(this);
    hint_ = new QLabel(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ListBox1"));
    list_->setMinimumWidth(170);
    preview_ = new SkinPreview(this);

    auto* left = new QVBoxLayout;
    left->addWidget(nameLabel_);
    left->addWidget(list_, 1);
    left->addWidget(hint_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(left);
    row->addWidget(preview_, 1);

    // A single click already applies the style; a double click applies it again through the same
    // path.
    connect(list_, &QListWidget::itemClicked, this, &SkinPicker::choose);
    connect(list_, &QListWidget::itemDoubleClicked, this, &SkinPicker::choose);
    // The filter catches Enter in the list, which a plain list would not treat as a choice.
    list_->installEventFilter(this);
    applyTexts();
    reload();
}

void SkinPicker::reload() {
    list_->clear();
    const QStringList names = skins::skinNames();
    list_->addItems(names);
    // The stored name wins over the stored position: a style file added or removed since
    // shifts the positions, and closing stores the selected entry again. A position beyond
    // the list selects nothing.
    int row = int(names.indexOf(skins::storedSkin()));
    if (row < 0)
        row = skins::storedSkinIndex();
    // item returns nullptr for a negative or too-large row, so nothing is selected then.
    if (QListWidgetItem* item = list_->item(row))
        list_->setCurrentItem(item);
}

void SkinPicker::applyTexts() {
    nameLabel_->setText(tx(Tx::SkinName));
    hint_->setText(tx(Tx::SkinChooseHint));
    preview_->applyTexts();
}

void SkinPicker::storeSelection() {
    if (QListWidgetItem* item = list_->currentItem())
        setIniString(SettingsKeys::kSettings, SettingsKeys::kSkin, item->text());
}

bool SkinPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true consumes the key so the list does not handle it as well.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->currentItem()) {
            choose(list_->currentItem());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SkinPicker::choose(QListWidgetItem* item) {
    if (!item)
        return;
    const QString message = applySkin(item->text());
    // What is stored is what is shown: a broken style leaves the default chosen.
    const QString shown = message.isEmpty() ? item->text() : skins::kDefaultSkin;
    // When the default is not among the listed names, indexOf gives -1 and max makes the stored
    // index 0.
    const int index =
        message.isEmpty() ? list_->row(item) : std::max(0, int(skins::skinNames().indexOf(shown)));
    skins::storeSkinChoice(shown, index);
    // The selection moves to the default's row so the list shows what was applied; setCurrentRow
    // does not emit itemClicked, so choose is not re-entered.
    if (!message.isEmpty())
        list_->setCurrentRow(index);
    emit skinChosen(shown, message);
}
