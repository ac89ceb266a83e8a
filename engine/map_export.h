// The engine library compiles with hidden visibility: only the names marked
// MAP_EXPORT (those the control, the editor's modules and the tests call) are
// in libmap.so's dynamic symbol table. A module that compiles a copy of an
// engine source into itself defines MAP_EXPORT empty, so that it exports
// nothing but its own entry points.
#pragma once

#ifndef MAP_EXPORT
#define MAP_EXPORT __attribute__((visibility("default")))
#endif
