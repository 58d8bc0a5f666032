/*
 * Builds the about window and the credits window in code. The about window stacks the logo, the
 * name with its translated text, a selectable version line and a link to the program's page. Its
 * size is fixed at the layout's hint, at least 320 pixels wide. The credits window fills a
 * rich-text view from the built-in credits list each time it is shown, in the Language current at
 * that moment, and then places the cursor.
 */
#include "settings/u_about.h"

#include "base/Texts.h"
#include "settings/AboutInfo.h"
#include "settings/Credits.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

TFrmAbout::TFrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(tx(Tx::AboutTitle));
    img_logo = new QLabel(this);
    img_logo->setObjectName(QStringLiteral("img_logo"));
    img_logo->setPixmap(QIcon(QStringLiteral(":/settings/about.svg")).pixmap(128, 128));
    img_logo->setAlignment(Qt::AlignCenter);
    auto* name =
        new QLabel(QStringLiteral("<b>Vaskelo</b><br>") + tx(Tx::AboutText).toHtmlEscaped(), this);
    name->setAlignment(Qt::AlignCenter);
    lbl_version = new QLabel(settings::aboutVersionText(), this);
    lbl_version->setObjectName(QStringLiteral("lbl_version"));
    lbl_version->setAlignment(Qt::AlignCenter);
    lbl_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbl_link = new QLabel(this);
    lbl_link->setObjectName(QStringLiteral("lbl_link"));
    // The page address and the caption are both escaped, so characters such as & or < in them
    // cannot break the anchor markup.
    lbl_link->setText(
        QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(settings::aboutPage().toHtmlEscaped(), tx(Tx::AboutLink).toHtmlEscaped()));
    lbl_link->setAlignment(Qt::AlignCenter);
    // Opens in the desktop's default browser.
    lbl_link->setOpenExternalLinks(true);
    lbl_link->setToolTip(settings::aboutPage());
    btn_close = new QPushButton(tx(Tx::AboutClose), this);
    btn_close->setObjectName(QStringLiteral("btn_close"));
    btn_close->setDefault(true);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(img_logo);
    layout->addWidget(name);
    layout->addWidget(lbl_version);
    layout->addWidget(lbl_link);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_close);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // The width is at least 320 and the height follows the layout; a fixed size also stops the
    // user from resizing the window.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

TfrmCopyrights::TfrmCopyrights(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCopyrights"));
    setWindowTitle(QStringLiteral("Copyrights"));
    RichEdit1 = new QTextBrowser(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setOpenExternalLinks(true);
    // A zero-width cursor hides the caret in the read-only view.
    RichEdit1->setCursorWidth(0);
    btn_OK = new QPushButton(QStringLiteral("OK"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setDefault(true);
    connect(btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RichEdit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    layout->addLayout(buttons);
    resize(560, 480);
}

void TfrmCopyrights::showEvent(QShowEvent* e) {
    RichEdit1->setHtml(settings::creditsHtml(settings::builtInCredits(), Language));
    // The view opens at its top, with the selection a little way in as designed.
    QTextCursor c = RichEdit1->textCursor();
    // characterCount includes the closing paragraph separator, so characterCount() - 1 is the last
    // valid position. A 20-character text puts the cursor at 19 instead of 50, and an empty
    // document puts it at 0.
    c.setPosition(std::min(50, RichEdit1->document()->characterCount() - 1));
    RichEdit1->setTextCursor(c);
    QDialog::showEvent(e);
}
