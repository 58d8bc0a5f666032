/*
 * Provides message helpers: MyShowMessage and f_Error wrap a modal QMessageBox, and
 * TfrmMyMessageBox is a frameless, always-on-top notice window shown without taking focus. The
 * notice made by showMyMessageBox is tracked in g_notice. Each new notice closes the one before
 * it, closeMyMessageBox closes and deletes it, and currentMessageBox returns it or null.
 */
#include "widgets/u_MyMessageBox.h"

#include "base/Texts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A QPointer turns null when its widget is deleted, including by WA_DeleteOnClose, so a stale
// notice is never reached through it.
QPointer<TfrmMyMessageBox> g_notice;

// Centres on the primary screen's free area. For example, an area of 1920 by 1040 has its centre
// at (960, 520), so a 400 by 60 window moves to (760, 490). Without a primary screen, nothing
// moves.
void centreOnScreen(QWidget* w) {
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect a = s->availableGeometry();
        w->move(a.center() - QPoint(w->width() / 2, w->height() / 2));
    }
}

} // namespace

QMessageBox::StandardButton MyShowMessage(const QString& text, int size, QMessageBox::Icon type,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton) {
    QMessageBox box(type, QApplication::applicationDisplayName(), text, buttons);
    box.setDefaultButton(defaultButton);
    QFont f = box.font();
    if (size > 0)
        f.setPointSize(size);
    box.setFont(f);
    // The box is sized before centring, so the centring uses its final width and height.
    box.adjustSize();
    centreOnScreen(&box);
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton f_Error(const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text,
                    buttons);
    return QMessageBox::StandardButton(box.exec());
}

TfrmMyMessageBox::TfrmMyMessageBox(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmMyMessageBox"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* v = new QVBoxLayout(this);
    caption1_ = new QLabel(this);
    caption2_ = new QLabel(this);
    line_ = new QLabel(this);
    // The layout order puts line_ between the two captions, although line_ is created last.
    for (QLabel* l : {caption1_, line_, caption2_}) {
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setBold(true);
        f.setPointSize(14);
        l->setFont(f);
        v->addWidget(l);
    }
    for (QLabel* l : {caption1_, caption2_}) {
        l->setStyleSheet(QStringLiteral("color: rgb(255, 0, 255);"));
        l->hide();
    }
}

void TfrmMyMessageBox::showNotice(const QString& text) {
    caption1_->hide();
    caption2_->hide();
    line_->setText(text.trimmed());
    // The window is the text's width plus 100 pixels and 60 pixels high, since only line_ is
    // shown.
    const int w = QFontMetrics(line_->font()).horizontalAdvance(line_->text()) + 100;
    resize(w, 60);
    centreOnScreen(this);
    show();
}

void TfrmMyMessageBox::showConversion(const QString& source, const QString& target) {
    caption1_->setText(tx(Tx::Converting));
    caption2_->setText(tx(Tx::ConvertingTo) + QLatin1Char(' ') + target);
    caption1_->show();
    caption2_->show();
    line_->setText(source);
    // Here the size follows the layout, because both captions are visible as well.
    adjustSize();
    centreOnScreen(this);
    show();
}

TfrmMyMessageBox* showMyMessageBox(const QString& text) {
    closeMyMessageBox();
    // Without a parent the notice is its own top-level window.
    g_notice = new TfrmMyMessageBox;
    g_notice->setAttribute(Qt::WA_DeleteOnClose);
    g_notice->showNotice(text);
    return g_notice;
}

TfrmMyMessageBox* currentMessageBox() {
    return g_notice;
}

// With WA_DeleteOnClose, close() only schedules the deletion; the delete frees the notice at once
// and turns g_notice null. When there is no notice, both steps do nothing.
void closeMyMessageBox() {
    if (g_notice)
        g_notice->close();
    delete g_notice;
}
