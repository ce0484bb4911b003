// Start-up time of a Qt Widgets program: the CPU time of the process (user and
// system, from its start, loading included) up to the moment its first window
// is exposed, that is mapped on the screen. Installed on the application
// before the first window is shown; prints the seconds on standard output and
// ends the program.
#pragma once

#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

class StartupProbe final : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Expose) {
            const auto* window = qobject_cast<QWindow*>(watched);
            if (window != nullptr && window->isExposed()) {
                done_ = true;
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                const double seconds =
                    static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
                std::printf("%.6f\n", seconds);
                std::fflush(stdout);
                // Nothing after this moment is measured: end at once, so a
                // profile of the run holds the start-up alone.
                std::_Exit(0);
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool done_ = false;
};
