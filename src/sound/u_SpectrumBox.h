// The paint box under the spectrum. Its colours come from the style sheet
// ("qproperty-backColor" and friends on QWidget#PB_Spectrum), so the panel matches the style
// instead of staying a white box; without a sheet it keeps the plain look: black bars and
// white peak marks on white.
#pragma once

#include <QColor>
#include <QWidget>

class SpectrumBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor)
    Q_PROPERTY(QColor barColor READ barColor WRITE setBarColor)
    Q_PROPERTY(QColor peakColor READ peakColor WRITE setPeakColor)
public:
    static inline const QColor kPlainBack{0xff, 0xff, 0xff};
    static inline const QColor kPlainBar{0, 0, 0};
    static inline const QColor kPlainPeak{0xff, 0xff, 0xff};

    explicit SpectrumBox(QWidget* parent = nullptr);

    QColor backColor() const { return back_; }
    QColor barColor() const { return bar_; }
    QColor peakColor() const { return peak_; }
    void setBackColor(const QColor& c) { set(&back_, c); }
    void setBarColor(const QColor& c) { set(&bar_, c); }
    void setPeakColor(const QColor& c) { set(&peak_, c); }

signals:
    void coloursChanged();

protected:
    void changeEvent(QEvent* e) override;

private:
    void set(QColor* slot, const QColor& c);

    QColor back_ = kPlainBack, bar_ = kPlainBar, peak_ = kPlainPeak;
};
