#include "sound/u_SpectrumView.h"

#include "sound/u_SpectrumBox.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {
// Frames are drawn on every tick of the position timer (their rules count frames); the screen
// takes one at most every 28 ms, which the eye sees as smooth and halves the repaints.
constexpr int kRepaintMs = 28;
} // namespace

SpectrumView::SpectrumView(QWidget* box) : QObject(box), box_(box) {
    late_.setSingleShot(true);
    late_.setInterval(30);
    connect(&late_, &QTimer::timeout, this, &SpectrumView::flush);
    box_->installEventFilter(this);
    if (auto* b = qobject_cast<SpectrumBox*>(box_))
        connect(b, &SpectrumBox::coloursChanged, this, &SpectrumView::applyColours);
}

void SpectrumView::takeColours(SpectrumStyle* style) const {
    const auto* b = qobject_cast<const SpectrumBox*>(box_);
    style->BkgColor = (b ? b->backColor() : SpectrumBox::kPlainBack).rgba();
    style->PenColor = (b ? b->barColor() : SpectrumBox::kPlainBar).rgba();
    style->PeakColor = (b ? b->peakColor() : SpectrumBox::kPlainPeak).rgba();
}

void SpectrumView::applyColours() {
    if (!spectrum_)
        return;
    SpectrumStyle style = spectrum_->style();
    takeColours(&style);
    spectrum_->setStyle(style);
    spectrum_->Redraw();
    box_->update();
}

void SpectrumView::showChanges() {
    if (!spectrum_)
        return;
    const TSpectrum::Area a = spectrum_->changed();
    if (!a.empty())
        pending_ |= QRect(a.left, a.top, a.right - a.left, a.bottom - a.top);
    if (sinceRepaint_.isValid() && sinceRepaint_.elapsed() < kRepaintMs) {
        if (!late_.isActive())
            late_.start();
        return;
    }
    flush();
}

void SpectrumView::flush() {
    late_.stop();
    sinceRepaint_.start();
    if (pending_.isEmpty())
        return;
    box_->update(pending_);
    pending_ = QRect();
}

SpectrumView::~SpectrumView() = default;

void SpectrumView::create(int specHeight) {
    SpectrumStyle style;
    style.DrawType = 1;
    takeColours(&style);
    style.SpecHeight = specHeight;
    style.FrmClear = true;
    style.FitWidth = true;
    spectrum_ = std::make_unique<TSpectrum>(box_->width(), box_->height(), style);
    // The frame covers the whole box: nothing under it needs painting first.
    box_->setAttribute(Qt::WA_OpaquePaintEvent, true);
    box_->update();
}

void SpectrumView::release() {
    spectrum_.reset();
    late_.stop();
    pending_ = QRect();
    box_->setAttribute(Qt::WA_OpaquePaintEvent, false);
    box_->update();
}

bool SpectrumView::eventFilter(QObject* o, QEvent* e) {
    if (o != box_ || !spectrum_)
        return QObject::eventFilter(o, e);
    if (e->type() == QEvent::Resize) {
        // Scaled to the box, unlike a fixed column width that runs past its edge.
        spectrum_->resize(box_->width(), box_->height());
    } else if (e->type() == QEvent::Paint) {
        const QImage frame(reinterpret_cast<const uchar*>(spectrum_->bits()), spectrum_->width(),
                           spectrum_->height(), spectrum_->width() * 4, QImage::Format_RGB32);
        QPainter p(box_);
        const QRect r = static_cast<QPaintEvent*>(e)->rect();
        p.drawImage(r.topLeft(), frame, r);
        return true;
    }
    return QObject::eventFilter(o, e);
}
