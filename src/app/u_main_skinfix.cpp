// The "Equalizer" label's colour while the equalizer is on. Each style names it through the
// label's dynamic property (QLabel[equalizerOn="true"]), in a shade that reads on the style's
// own window; a fixed green is left only for a window that runs without any style.
#include "app/u_main.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QStyle>

namespace {

const char kOn[] = "equalizerOn";

QString ownSheet(bool on) {
    return on && qApp->styleSheet().isEmpty() ? QStringLiteral("color: #008000;") : QString();
}

void restyle(QLabel* label, bool on) {
    label->setProperty(kOn, on);
    // Only a change of the label's own sheet: setting it starts another style change.
    if (label->styleSheet() != ownSheet(on))
        label->setStyleSheet(ownSheet(on));
    // A property selector is matched when the widget is polished, not when the property moves.
    label->style()->unpolish(label);
    label->style()->polish(label);
    label->update();
}

// A style chosen later or taken away: the fallback green goes or comes with it.
class FollowStyle : public QObject {
public:
    explicit FollowStyle(QLabel* label) : QObject(label) {
        setObjectName(QStringLiteral("followStyle"));
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::StyleChange) {
            auto* label = static_cast<QLabel*>(o);
            const bool on = label->property(kOn).toBool();
            if (label->styleSheet() != ownSheet(on))
                restyle(label, on);
        }
        return QObject::eventFilter(o, e);
    }
};

} // namespace

void TForm1::showEqualizerState(bool on) {
    auto* label = findChild<QLabel*>(QStringLiteral("lbl_callEqualizer"));
    if (!label)
        return;
    if (!label->findChild<QObject*>(QStringLiteral("followStyle"), Qt::FindDirectChildrenOnly))
        new FollowStyle(label);
    restyle(label, on);
}
