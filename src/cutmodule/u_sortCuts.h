// The sort-cuts dialog: the cut numbers of the open title in time order, arranged by drag and
// drop and assigned with OK, or renumbered in time order at once with "sortieren". The work
// is CutSorter's; this shows the list and forwards the buttons.
#pragma once

#include "cutmodule/CutSort.h"

#include <QDialog>
#include <functional>

class QListWidget;
class QPushButton;

class Tfrm_sortCuts : public QDialog {
    Q_OBJECT
public:
    Tfrm_sortCuts(SqliteDb& db, QWidget* parent = nullptr);

    // The title whose cuts are shown; the list is filled each time the dialog is shown.
    void setPath(const QString& path) { path_ = path; }
    void FillList();

    // Messages go through this, so that tests can read them.
    std::function<void(const QString&)> tell;

    QListWidget* ListView = nullptr;
    QPushButton* btn_OK = nullptr;
    QPushButton* btn_sort = nullptr;
    QPushButton* btn_close = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void btn_OKClick();
    void orderByNumber();
    void SetLanguages();

    CutSorter sorter_;
    QString path_;
};
