// Shows a TSpectrum on a plain widget (the main window's paint box): every paint copies the
// off-screen frame in one go. The box has no drawing of its own; when it is a SpectrumBox, the
// frame takes its colours from it, also when the style changes.
#pragma once

#include "sound/Spectrum.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <memory>

class QWidget;

class SpectrumView : public QObject {
    Q_OBJECT
public:
    explicit SpectrumView(QWidget* box);
    ~SpectrumView() override;

    // The main window's spectrum style, sized to the box: columns fit its width.
    void create(int specHeight);
    void release();
    TSpectrum* spectrum() const { return spectrum_.get(); }
    // Repaints only the part of the box the frames since the last repaint changed, at most
    // about 33 times a second; a held change is shown at the latest 30 ms later.
    void showChanges();

private slots:
    void applyColours();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void takeColours(SpectrumStyle* style) const;
    void flush();

    QWidget* box_;
    std::unique_ptr<TSpectrum> spectrum_;
    QRect pending_;
    QElapsedTimer sinceRepaint_;
    QTimer late_;
};
