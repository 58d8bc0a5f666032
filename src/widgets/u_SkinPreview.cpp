/*
 * Lays out sample controls and a list in a grid so a style's look can be judged before it is
 * chosen. The list is filled from playlist titles through skins::previewRows. The titles are kept
 * in titles_ so that applyTexts can rebuild the list, with its headers in the current language,
 * after a language switch. The constructor calls applyTexts last, which fills the list once from
 * an empty title list.
 */
#include "widgets/u_SkinPreview.h"

#include "base/Texts.h"
#include "skins/PreviewRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

SkinPreview::SkinPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SkinPreview"));
    heading_ = new QLabel(this);
    edit_ = new QLineEdit(this);
    button_ = new QPushButton(this);
    combo_ = new QComboBox(this);
    ticked_ = new QCheckBox(this);
    // One box is ticked and one left unticked so both check states show in the style.
    ticked_->setChecked(true);
    unticked_ = new QCheckBox(this);
    volume_ = new QSlider(Qt::Horizontal, this);
    // setVolume expects a value in 0..100; QSlider clamps anything outside.
    volume_->setRange(0, 100);
    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setAlternatingRowColors(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(heading_, 0, 0, 1, 2);
    grid->addWidget(edit_, 1, 0);
    grid->addWidget(button_, 1, 1);
    grid->addWidget(combo_, 2, 0);
    grid->addWidget(volume_, 2, 1);
    grid->addWidget(ticked_, 3, 0);
    grid->addWidget(unticked_, 3, 1);
    grid->addWidget(list_, 4, 0, 1, 2);
    grid->setRowStretch(4, 1);
    applyTexts();
}

void SkinPreview::setVolume(int volume) {
    volume_->setValue(volume);
}

void SkinPreview::setPlaylistTitles(const QStringList& titles) {
    titles_ = titles;
    const skins::PreviewRows rows = skins::previewRows(titles);
    list_->clear();
    // With titles, two columns show number and title; without them, three placeholder columns are
    // shown, each named by the numbered cell caption.
    if (rows.titles) {
        list_->setColumnCount(2);
        list_->setHeaderLabels({QStringLiteral("#"), tx(Tx::TitleColumn)});
        list_->setColumnWidth(1, 180);
    } else {
        list_->setColumnCount(3);
        list_->setHeaderLabels(
            {QStringLiteral("#"), tx(Tx::SkinPreviewCell).arg(1), tx(Tx::SkinPreviewCell).arg(2)});
    }
    list_->setColumnWidth(0, 40);
    for (const QStringList& cells : rows.rows)
        list_->addTopLevelItem(new QTreeWidgetItem(cells));
    // topLevelItem returns nullptr when there are fewer rows, and then nothing is selected.
    if (QTreeWidgetItem* item = list_->topLevelItem(skins::kPreviewSelectedRow))
        list_->setCurrentItem(item);
}

void SkinPreview::applyTexts() {
    heading_->setText(tx(Tx::SkinPreview));
    edit_->setText(tx(Tx::SkinPreviewSample));
    button_->setText(tx(Tx::SkinPreviewButton));
    // Clearing first stops the items from piling up over repeated language switches.
    combo_->clear();
    combo_->addItems({tx(Tx::SkinPreviewSample), tx(Tx::SkinPreviewOption).arg(2)});
    ticked_->setText(tx(Tx::SkinPreviewOption).arg(1));
    unticked_->setText(tx(Tx::SkinPreviewOption).arg(2));
    // Refills the list so its header captions follow the language too.
    setPlaylistTitles(titles_);
}
