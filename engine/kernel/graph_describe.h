// Why the last GraphDescribe on this thread gave no block, when the user is
// to be told: "Memory allocation problem." in a box with a stop sign. Each
// description starts with an empty report; the code above that asked for it
// (the clipboard's copies) shows it.
#pragma once

struct FailureReport;

const FailureReport &GraphDescribeFailure();
