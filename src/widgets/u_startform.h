// The busy window of long list operations: a caption and a progress gauge.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

class Tstartform : public QWidget {
    Q_OBJECT
public:
    explicit Tstartform(QWidget* owner);
    void setCaption(const QString& text);
    QProgressBar* Gauge1 = nullptr;

private:
    QLabel* label_ = nullptr;
};
