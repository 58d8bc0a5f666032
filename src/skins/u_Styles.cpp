/*
 * Builds the skin dialog around a SkinPicker and stores the picker's selection whenever the dialog
 * closes; a non-empty message from the picker's skinChosen signal is shown as a warning.
 */
#include "skins/u_Styles.h"

#include "base/Texts.h"
#include "widgets/u_MyMessageBox.h"
#include "widgets/u_SkinPicker.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_Styles::Tfrm_Styles(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Styles"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(tx(Tx::SkinSelection));
    picker_ = new SkinPicker(this);
    auto* ok = new QPushButton(tx(Tx::SkinOk), this);
    ok->setObjectName(QStringLiteral("btn_OK"));
    // Being neither default nor auto-default, OK is not triggered by Enter pressed elsewhere in
    // the dialog.
    ok->setDefault(false);
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* v = new QVBoxLayout(this);
    v->addWidget(picker_, 1);
    v->addLayout(buttons);
    connect(picker_, &SkinPicker::skinChosen, this, [](const QString&, const QString& message) {
        if (!message.isEmpty())
            MyShowMessage(message, 0, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok);
    });
    resize(640, 420);
}

void Tfrm_Styles::done(int result) {
    // Runs before QDialog::done, so the selection is stored before the dialog hides.
    picker_->storeSelection();
    QDialog::done(result);
}
