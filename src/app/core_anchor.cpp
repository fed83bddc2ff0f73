// The program entry lives in main.cpp; this file only anchors the library.
namespace { [[maybe_unused]] int core_anchor = 0; }
