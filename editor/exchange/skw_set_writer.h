// The Skerrow tab's map set writer over the program's datastore: the map
// document and each survey template written by TSKWMap through a TSKWLink
// on the data folder.
#pragma once

#include "editor/exchange/skerrow_tool.h"

// The tab's widgets, whole where its header holds them by guarded pointers.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>

#include <memory>
#include <string>

// Null when the datastore cannot be made or opened on the folder (the
// reason goes to the trace log).
std::unique_ptr<TSKWSetWriter> NewSKWDataStoreWriter(const std::string &dataFolder);
