// Placeholder until this piece is built.
#include "fields/data_field.h"

namespace pk {

int16_t createDataField(Machine&, const std::string&, const std::string&, int32_t, int32_t, int16_t&) { return 100; }
int16_t openDataField(Machine&, const std::string&, int) { return 0; }
int16_t readFieldInteger(Machine&, int16_t, int32_t, int16_t&) { return 100; }
int16_t readFieldLong(Machine&, int16_t, int32_t, int32_t&) { return 100; }
int16_t readFieldSingle(Machine&, int16_t, int32_t, float&) { return 100; }
int16_t readFieldDouble(Machine&, int16_t, int32_t, double&) { return 100; }
int16_t writeFieldInteger(Machine&, int16_t, int32_t, int16_t) { return 100; }
int16_t writeFieldLong(Machine&, int16_t, int32_t, int32_t) { return 100; }
int16_t writeFieldSingle(Machine&, int16_t, int32_t, float) { return 100; }
int16_t writeFieldDouble(Machine&, int16_t, int32_t, double) { return 100; }
int16_t readFieldInteger2D(Machine&, int16_t, int32_t, int32_t, int32_t, int16_t&) { return 100; }
int16_t readFieldLong2D(Machine&, int16_t, int32_t, int32_t, int32_t, int32_t&) { return 100; }
int16_t readFieldSingle2D(Machine&, int16_t, int32_t, int32_t, int32_t, float&) { return 100; }
int16_t readFieldDouble2D(Machine&, int16_t, int32_t, int32_t, int32_t, double&) { return 100; }
int16_t writeFieldInteger2D(Machine&, int16_t, int32_t, int32_t, int32_t, int16_t) { return 100; }
int16_t writeFieldLong2D(Machine&, int16_t, int32_t, int32_t, int32_t, int32_t) { return 100; }
int16_t writeFieldSingle2D(Machine&, int16_t, int32_t, int32_t, int32_t, float) { return 100; }
int16_t writeFieldDouble2D(Machine&, int16_t, int32_t, int32_t, int32_t, double) { return 100; }
void reportFieldError(Machine&, int16_t, int16_t) {}

}  // namespace pk
