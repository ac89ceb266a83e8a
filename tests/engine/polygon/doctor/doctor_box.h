// The doctor's question asked in the box the window floor enters when the
// engine loads, for tests whose program links the floors below the window.
#pragma once

#include "engine/polygon/doctor/polygon_doctor.h"
#include "platform/message_box.h"

// Enters the box for the life of the object, then puts back what was entered.
class DoctorAskedInABox {
public:
    DoctorAskedInABox()
        : previous_(SetPolygonDoctorAsk([](const PolygonDoctorQuestion &q) {
              return MessageBoxA(q.window, q.text.c_str(), q.caption, q.style) == IDYES;
          }))
    {
    }
    ~DoctorAskedInABox() { SetPolygonDoctorAsk(previous_); }
    DoctorAskedInABox(const DoctorAskedInABox &) = delete;
    DoctorAskedInABox &operator=(const DoctorAskedInABox &) = delete;

private:
    PolygonDoctorAsk previous_;
};
