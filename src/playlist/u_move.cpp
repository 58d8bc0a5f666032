/*
 * Builds the move dialog in code and filters the target field while it is typed. Every user edit
 * goes through PlaylistEditor::moveFieldText with the row count, and the field is rewritten only
 * when the filter changed the text. ask is the entry point: it builds, centres and runs the dialog
 * modally, then reads the field after OK.
 */
#include "playlist/u_move.h"

#include "base/Texts.h"
#include "playlist/PlaylistEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMove::TfrmMove(int rowCount, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      rowCount_(rowCount) {
    setObjectName(QStringLiteral("frmMove"));
    setWindowTitle(QStringLiteral("verschieben"));
    auto* label = new QLabel(tx(Tx::MoveTo), this);
    label->setObjectName(QStringLiteral("Label1"));
    ed_moveTo = new QLineEdit(QStringLiteral("1"), this);
    ed_moveTo->setObjectName(QStringLiteral("ed_moveTo"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btn_ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tx(Tx::MoveCancel), this);
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires only on user edits, not on setText, so the rewrite in ed_moveToChange does
    // not call it again.
    connect(ed_moveTo, &QLineEdit::textEdited, this, &TfrmMove::ed_moveToChange);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(ed_moveTo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

void TfrmMove::ed_moveToChange(const QString& text) {
    const QString allowed = PlaylistEditor::moveFieldText(text, rowCount_);
    // setText puts the cursor at the end, so it is called only when the filter changed something.
    if (allowed != text)
        ed_moveTo->setText(allowed);
}

QString TfrmMove::value() const {
    return ed_moveTo->text();
}

bool TfrmMove::ask(QWidget* parent, int rowCount, QString* value) {
    TfrmMove dlg(rowCount, parent);
    if (parent) {
        // adjustSize gives the final size before rect() is used for centring.
        dlg.adjustSize();
        const QRect pr = parent->window()->geometry();
        dlg.move(pr.center() - dlg.rect().center());
    }
    // The dialog lives on the stack, so the field is read before it is destroyed.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (value)
        *value = dlg.value();
    return true;
}
