/*
 * A frameless, always-on-top tool window of fixed size that shows a caption and an exposed
 * progress bar. Without an owner it stays at the default position.
 */
#include "widgets/u_startform.h"

#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

Tstartform::Tstartform(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("startform"));
    setFixedSize(397, 134);
    setStyleSheet(QStringLiteral("#startform { border: 3px solid palette(dark); }"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(10, 10, 10, 10);
    label_ = new QLabel(QStringLiteral("starting Vaskelo ..."), this);
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setAlignment(Qt::AlignCenter);
    QFont f = label_->font();
    f.setPixelSize(21);
    label_->setFont(f);
    v->addWidget(label_, 1);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    v->addWidget(Gauge1);
    if (owner) {
        const QPoint c = owner->geometry().center();
        // Centres the window on the owner: with the centre at (500,400), the top-left corner is
        // (500-198, 400-67) = (302,333), using integer halves of 397 and 134.
        move(c.x() - width() / 2, c.y() - height() / 2);
    }
}

void Tstartform::setCaption(const QString& text) {
    label_->setText(text);
}
