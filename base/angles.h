#pragma once
// The program's one pi: 15 significant digits, the value every angle of the stored data sets
// and runs was computed with (so results and files keep their bits).
namespace pk {

inline constexpr double kPi = 3.14159265358979;
inline constexpr double kTwoPi = 2 * kPi;
inline constexpr double kDegree = kPi / 180;  // degrees to radians

}  // namespace pk
