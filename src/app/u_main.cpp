#include "app/u_main.h"

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
}

TForm1::~TForm1() = default;

void TForm1::WndParams(const QString& /*path*/) {}
