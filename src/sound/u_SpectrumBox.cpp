#include "sound/u_SpectrumBox.h"

#include <QApplication>
#include <QEvent>

SpectrumBox::SpectrumBox(QWidget* parent) : QWidget(parent) {}

void SpectrumBox::set(QColor* slot, const QColor& c) {
    // A colour with transparency would show whatever the last frame left behind.
    if (!c.isValid() || c.alpha() != 255 || *slot == c)
        return;
    *slot = c;
    emit coloursChanged();
}

void SpectrumBox::changeEvent(QEvent* e) {
    // A sheet sets the colours when it is applied but nothing sets them back when it is taken
    // away: with no sheet left anywhere above the box, the plain colours return.
    if (e->type() == QEvent::StyleChange) {
        bool sheet = !qApp->styleSheet().isEmpty();
        for (const QWidget* w = this; w && !sheet; w = w->parentWidget())
            sheet = !w->styleSheet().isEmpty();
        if (!sheet) {
            setBackColor(kPlainBack);
            setBarColor(kPlainBar);
            setPeakColor(kPlainPeak);
        }
    }
    QWidget::changeEvent(e);
}
