// Answers for the modal windows that window tests meet: they are polled, because the modal
// loop of the code under test runs while they are up.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace testsupport {

// Runs handle on the next modal window of type W as soon as it is up.
template <typename W> void onNextModal(std::function<void(W*)> handle) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            handle(w);
        }
    });
    timer->start();
}

// Answers every message box while it lives, recording its text and icon: with OK, or, when
// asked to, a question with a click on Yes (a click, not done(): the code asks which button was
// clicked). ticks counts the polls, so a test can see the window thread stayed live.
class MessageAnswerer {
public:
    enum class Answer { Ok, YesToQuestions };
    explicit MessageAnswerer(Answer answer = Answer::Ok) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            ++ticks;
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            icons << box->icon();
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            if (answer == Answer::YesToQuestions && yes)
                yes->click();
            else
                box->done(QMessageBox::Ok);
        });
        timer_.start();
    }
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    int ticks = 0;

private:
    QTimer timer_;
};

} // namespace testsupport
