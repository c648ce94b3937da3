#pragma once
// What barcd's libraries export: the classes and functions declared BARCD_API; everything
// else (helpers, private members) is hidden. A class's private members that nothing outside
// its library calls are BARCD_LOCAL.
#define BARCD_API __attribute__((visibility("default")))
#define BARCD_LOCAL __attribute__((visibility("hidden")))
