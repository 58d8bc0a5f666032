/*
 * A modal dialog that shows the cut numbers a CutSorter returns for path_, lets the user reorder
 * them by dragging, and passes the new order back to the sorter on OK. The sort button asks the
 * sorter to order the cuts itself and then refills the list. FillList runs each time the dialog is
 * shown, after SetLanguages, so the lines follow the current path_ and language. Lines are
 * captioned with sortCaption and read back with numberOfCaption, so OK depends on the two
 * matching.
 */
#include "cutmodule/u_sortCuts.h"

#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kRowHeight = 30;
} // namespace

Tfrm_sortCuts::Tfrm_sortCuts(SqliteDb& db, QWidget* parent) : QDialog(parent), sorter_(db) {
    setObjectName(QStringLiteral("frm_sortCuts"));
    setModal(true);
    // By default a message box parented on the dialog; since tell is a public member, it can be
    // replaced after construction.
    tell = [this](const QString& text) { QMessageBox::information(this, QString(), text); };

    ListView = new QListWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    // Lines move within the list only; nothing is taken from elsewhere.
    ListView->setDragDropMode(QAbstractItemView::InternalMove);
    ListView->setDefaultDropAction(Qt::MoveAction);
    // Extended selection lets several lines be dragged together.
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btn_OK = new QPushButton(this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_sort = new QPushButton(this);
    btn_sort->setObjectName(QStringLiteral("btn_sort"));
    btn_close = new QPushButton(this);
    btn_close->setObjectName(QStringLiteral("btn_close"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_sort);
    buttons->addWidget(btn_close);
    auto* root = new QVBoxLayout(this);
    root->addWidget(ListView);
    root->addLayout(buttons);

    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_sortCuts::btn_OKClick);
    connect(btn_sort, &QPushButton::clicked, this, &Tfrm_sortCuts::orderByNumber);
    // Close rejects, so a dragged order that was not confirmed with OK is not saved.
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
    // Gives the buttons their texts before the first show; showEvent runs it again so that a
    // language changed meanwhile is picked up.
    SetLanguages();
}

void Tfrm_sortCuts::SetLanguages() {
    // The language is read from the settings on every call, with 1 as the fallback.
    Language = effectiveLanguage(iniInt(SettingsKeys::kSettings, SettingsKeys::kLanguage, 1));
    setWindowTitle(tx(Tx::SortCutsCaption));
    btn_OK->setText(tx(Tx::SortCutsOk));
    btn_sort->setText(tx(Tx::SortCuts));
    btn_close->setText(tx(Tx::CloseSortCuts));
}

void Tfrm_sortCuts::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    SetLanguages();
    // The width is set to 300 pixels and the height kept; FillList then fixes the list's height
    // and shrinks the dialog around it.
    resize(300, height());
    FillList();
}

void Tfrm_sortCuts::FillList() {
    // Clearing first means that an error or an empty result leaves an empty list rather than the
    // lines from an earlier show.
    ListView->clear();
    const QList<int> numbers = sorter_.FillList(path_);
    // An error from the sorter is checked before the result, so an error is reported even when the
    // list is also empty.
    if (!sorter_.lastError().isEmpty()) {
        tell(tx(Tx::CutListError).arg(sorter_.lastError()));
        return;
    }
    if (numbers.isEmpty()) {
        tell(tx(Tx::NoCutsSaved));
        return;
    }
    for (int nr : numbers) {
        auto* item = new QListWidgetItem(sortCaption(nr), ListView);
        item->setSizeHint(QSize(ListView->width() - 2, kRowHeight));
        // Dropped onto, a line would swallow the dragged one.
        item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
    }
    // For example, 5 cuts give 5 * 30 + 60 = 210 pixels.
    ListView->setFixedHeight(int(numbers.size()) * kRowHeight + 60);
    adjustSize();
}

void Tfrm_sortCuts::btn_OKClick() {
    QList<int> numbers;
    // The numbers are read back from the captions in their displayed order, which after dragging
    // is the order the user wants.
    for (int i = 0; i < ListView->count(); ++i)
        numbers.append(numberOfCaption(ListView->item(i)->text()));
    if (sorter_.btn_OKClick(path_, numbers)) {
        accept();
        return;
    }
    // When the sorter reports stale data, the user is told and the list is refilled from the
    // sorter, which drops the dragged order.
    if (sorter_.stale()) {
        tell(tx(Tx::SortCutsStale));
        FillList();
    } else {
        tell(tx(Tx::CutListError).arg(sorter_.lastError()));
    }
}

void Tfrm_sortCuts::orderByNumber() {
    // On failure the list keeps its lines; on success it is refilled to show the sorter's new
    // order.
    if (!sorter_.orderByNumber(path_)) {
        tell(tx(Tx::CutListError).arg(sorter_.lastError()));
        return;
    }
    FillList();
}
