/*
 * Holds three batch-processing controls (parallel jobs, normalize mode and loudness target), and
 * each change is written straight to the settings. load fills the controls with their signals
 * blocked, so filling them never writes. Each change slot writes its value; when the write is
 * refused, refused reloads the stored values and passes the message to the complain callback.
 * applyTexts sets the labels, tooltips and the two mode item texts.
 */
#include "settings/u_BatchOptionsBox.h"

#include "base/BatchSettings.h"
#include "base/Texts.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

using namespace batchsettings;

BatchOptionsBox::BatchOptionsBox(QWidget* parent, std::function<void(const QString&)> complain)
    : QGroupBox(parent), complain_(std::move(complain)) {
    setObjectName(QStringLiteral("grp_batch"));
    jobsLabel_ = new QLabel(this);
    jobs_ = new QSpinBox(this);
    jobs_->setObjectName(QStringLiteral("sp_parallelJobs"));
    // The spin box itself limits jobs to kMinJobs through kMaxJobs, so the write never sees a
    // value outside that range.
    jobs_->setRange(kMinJobs, kMaxJobs);
    // Typing "12" stores 12, not 1 and then 12.
    jobs_->setKeyboardTracking(false);
    modeLabel_ = new QLabel(this);
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("cb_normalizeMode"));
    // Two empty items give indexes for NormalizeMode::Peak and R128; applyTexts names them later.
    mode_->addItems({QString(), QString()});
    targetLabel_ = new QLabel(this);
    target_ = new QDoubleSpinBox(this);
    target_->setObjectName(QStringLiteral("sp_loudnessTarget"));
    target_->setRange(kMinLufs, kMaxLufs);
    target_->setDecimals(1);
    target_->setSingleStep(0.5);
    // Like the jobs box, a typed value is written only when editing ends, not digit by digit.
    target_->setKeyboardTracking(false);
    jobsLabel_->setBuddy(jobs_);
    modeLabel_->setBuddy(mode_);
    targetLabel_->setBuddy(target_);

    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(jobsLabel_, jobs_);
    form->addRow(modeLabel_, mode_);
    form->addRow(targetLabel_, target_);

    // Loading before the connects keeps the first values from being written back.
    load();
    connect(jobs_, &QSpinBox::valueChanged, this, &BatchOptionsBox::jobsChanged);
    connect(mode_, &QComboBox::currentIndexChanged, this, &BatchOptionsBox::modeChanged);
    connect(target_, &QDoubleSpinBox::valueChanged, this, &BatchOptionsBox::targetChanged);
}

void BatchOptionsBox::load() {
    const QSignalBlocker b1(jobs_), b2(mode_), b3(target_);
    jobs_->setValue(readParallelJobs());
    mode_->setCurrentIndex(int(readNormalizeMode()));
    target_->setValue(readLoudnessTarget());
    // The blocked mode box does not emit a change, so the target's enabled state is set here
    // directly.
    enableTarget();
}

void BatchOptionsBox::applyTexts() {
    setTitle(tx(Tx::BatchGroup));
    jobsLabel_->setText(tx(Tx::ParallelJobsLabel));
    // The tooltip carries the default job count.
    const QString hint = tx(Tx::ParallelJobsHint).arg(defaultParallelJobs());
    jobsLabel_->setToolTip(hint);
    jobs_->setToolTip(hint);
    modeLabel_->setText(tx(Tx::NormalizeModeLabel));
    mode_->setItemText(int(NormalizeMode::Peak), tx(Tx::NormalizePeakMode));
    mode_->setItemText(int(NormalizeMode::R128), tx(Tx::NormalizeLoudnessMode));
    targetLabel_->setText(tx(Tx::LoudnessTargetLabel));
}

void BatchOptionsBox::enableTarget() {
    // The loudness target applies only in R128 mode, so it is greyed in peak mode.
    const bool loudness = mode_->currentIndex() == int(NormalizeMode::R128);
    targetLabel_->setEnabled(loudness);
    target_->setEnabled(loudness);
}

void BatchOptionsBox::jobsChanged(int jobs) {
    QString error;
    if (!writeParallelJobs(jobs, &error))
        refused(error);
}

void BatchOptionsBox::modeChanged(int index) {
    enableTarget();
    QString error;
    // The combo index is cast straight to NormalizeMode, so the item order must match the enum.
    if (!writeNormalizeMode(NormalizeMode(index), &error))
        refused(error);
}

void BatchOptionsBox::targetChanged(double lufs) {
    QString error;
    if (!writeLoudnessTarget(lufs, &error))
        refused(error);
}

void BatchOptionsBox::refused(const QString& error) {
    // The controls show what is stored, so a refused write puts them back.
    load();
    // Without a callback the refusal shows only as the controls snapping back.
    if (complain_)
        complain_(txLines(Tx::SettingsNotSaved).arg(error));
}
