// The doctor's question asked in the box the window floor enters when the
// engine starts, for tests whose program links the floors below the window.
#pragma once

#include "engine/kernel/upper_boxes.h"
#include "engine/kernel/upper_services.h"
#include "platform/message_box.h"

// Puts the box among the boxes of a window's record of services for the
// life of the object, then puts back the boxes it had.
class DoctorAskedInABox {
public:
    explicit DoctorAskedInABox(EngineServiceParts &services) : services_(services), previous_(services.boxes)
    {
        boxes_.polygonDoctorAsk = [](const PolygonDoctorQuestion &q) {
            return MessageBoxA(q.window, q.text.c_str(), q.caption, q.style) == IDYES;
        };
        services_.boxes = &boxes_;
    }
    ~DoctorAskedInABox() { services_.boxes = previous_; }
    DoctorAskedInABox(const DoctorAskedInABox &) = delete;
    DoctorAskedInABox &operator=(const DoctorAskedInABox &) = delete;

private:
    EngineServiceParts &services_;
    const EngineBoxServices *previous_;
    EngineBoxServices boxes_;
};
