/*
 * Sets up a shown map control; a QApplication must already exist.
 */
#include "bench/support/bench_control.h"

#include <QApplication>

BenchControl::BenchControl()
{
    object = ComPtr<MapControl>::Adopt(new MapControl);
    ctl = object->control();
    ctl->resize(640, 480);
    ctl->show();
    // Handles events pending from show before the caller goes on.
    QApplication::processEvents();
}
