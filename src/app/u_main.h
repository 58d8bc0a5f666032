// The main window: owns the subsystems and wires their commands.
#pragma once

#include <QMainWindow>

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

public slots:
    void WndParams(const QString& path);
};
