#pragma once
// The site numbers a failed data field operation shows on the error screen, one group per
// reader or writer. A number tells the step apart together with what the user was doing (the
// menu entry, or the command line's file name): where two groups share a number, the comment
// says why. Site 0 is an operation that has no step of its own (opening a field, the transfer
// that follows a failure that was already told).
#include <cstdint>

namespace pk::site {

// A new run, as it starts: paramet.dat written element by element in the file's order (one
// site for all ring elements), then the per-ray fields and paramet.dat created.
namespace runStart {
inline constexpr int16_t kRadius = 1;
inline constexpr int16_t kRings = 2;
inline constexpr int16_t kOuter = 3;
inline constexpr int16_t kPointsOfRing = 4;
inline constexpr int16_t kRays = 5;
inline constexpr int16_t kMirror = 6;
inline constexpr int16_t kHalfEdge = 7;
inline constexpr int16_t kSystem = 8;
inline constexpr int16_t kCreateXkoord = 11;
inline constexpr int16_t kCreateYkoord = 12;
inline constexpr int16_t kCreateInull = 13;
inline constexpr int16_t kCreateParamet = 14;
inline constexpr int16_t kCreateDelta = 15;
}  // namespace runStart

// The traced rays stored in their per-ray fields, written in the order phase, weight, landing
// point.
namespace rayStore {
inline constexpr int16_t kInull = 104;
inline constexpr int16_t kXkoord = 105;
inline constexpr int16_t kYkoord = 106;
inline constexpr int16_t kDelta = 116;
}  // namespace rayStore

// The end of a run: the raster size and the resized half edge in paramet.dat, the new
// raster.dat, the accumulation of the weights and the normalisation. The averaging normalises
// its raster with the same two steps, 59 and 60.
namespace conversion {
inline constexpr int16_t kResizedHalfEdge = 20;
inline constexpr int16_t kRasterSize = 21;
inline constexpr int16_t kCreateRaster = 22;
inline constexpr int16_t kNormaliseRead = 59;
inline constexpr int16_t kNormalise = 60;
inline constexpr int16_t kAccumulate = 115;
}  // namespace conversion

// The intensity image of a stored run: its summary reads paramet.dat from the first site on
// (one site per element, one for all ring elements: 23 .. 31), then the cells of raster.dat.
namespace intensityImage {
inline constexpr int16_t kRasterCell = 9;
inline constexpr int16_t kFirstParameter = 23;
}  // namespace intensityImage

// The hardcopy reads the cells of raster.dat; the print menu's summary reads paramet.dat
// from the first site on (32 .. 40).
namespace hardcopy {
inline constexpr int16_t kRasterCell = 10;
inline constexpr int16_t kFirstParameter = 32;
}  // namespace hardcopy

// The averaging of raster.dat: paramet.dat's ring count and raster size, the interior's
// columns and means, then the four border lines, each read at one site and written at the
// next (51/52 the first column, 53/54 the last, 55/56 the first row, 57/58 the last). The
// averaged copy takes raster.dat's place at the means' 50.
namespace averaging {
inline constexpr int16_t kRingCount = 45;
inline constexpr int16_t kRasterSize = 46;
inline constexpr int16_t kFirstLeft = 47;
inline constexpr int16_t kFirstCentre = 48;
inline constexpr int16_t kRight = 49;
inline constexpr int16_t kMean = 50;
inline constexpr int16_t kFirstColumnRead = 51;
inline constexpr int16_t kFirstColumnWrite = 52;
inline constexpr int16_t kLastColumnRead = 53;
inline constexpr int16_t kLastColumnWrite = 54;
inline constexpr int16_t kFirstRowRead = 55;
inline constexpr int16_t kFirstRowWrite = 56;
inline constexpr int16_t kLastRowRead = 57;
inline constexpr int16_t kLastRowWrite = 58;
}  // namespace averaging

// An optics data file read record by record. The focus of the last surface, read last, shares
// the receiver half edge's 72: the numbers from 73 on are the writer's.
namespace opticsLoad {
inline constexpr int16_t kSa = 61;
inline constexpr int16_t kR = 62;
inline constexpr int16_t kFh = 63;
inline constexpr int16_t kTilt = 64;
inline constexpr int16_t kAzimuth = 65;
inline constexpr int16_t kBz = 66;
inline constexpr int16_t kSystemNumber = 67;
inline constexpr int16_t kWavelength = 68;
inline constexpr int16_t kSavartSurface = 69;
inline constexpr int16_t kOrdinaryIndex = 70;
inline constexpr int16_t kExtraordinaryIndex = 71;
inline constexpr int16_t kReceiverHalfEdge = 72;
inline constexpr int16_t kFocusLastSurface = 72;
}  // namespace opticsLoad

// An optics data file created, written record by record in the file's order, and put in place
// at the creation's 73. The focus record, written last, follows the half edge's 86 while 87 on
// are the phase image's: it carries 86 with a 1 behind it. 82 is the wavelength record here
// and the raster size of the phase image in paramet.dat: the saving of a data set and the
// phase image are different menu entries.
namespace opticsSave {
inline constexpr int16_t kCreate = 73;
inline constexpr int16_t kCount = 74;
inline constexpr int16_t kSa = 75;
inline constexpr int16_t kR = 76;
inline constexpr int16_t kFh = 77;
inline constexpr int16_t kTilt = 78;
inline constexpr int16_t kAzimuth = 79;
inline constexpr int16_t kBz = 80;
inline constexpr int16_t kSystemNumber = 81;
inline constexpr int16_t kWavelength = 82;
inline constexpr int16_t kSavartSurface = 83;
inline constexpr int16_t kOrdinaryIndex = 84;
inline constexpr int16_t kExtraordinaryIndex = 85;
inline constexpr int16_t kReceiverHalfEdge = 86;
inline constexpr int16_t kFocusLastSurface = 861;
}  // namespace opticsSave

// The phase image: its summary's elements of paramet.dat and the cells of phraster.dat. The
// raster size shares 82 with the optics file's wavelength record (see opticsSave).
namespace phaseImage {
inline constexpr int16_t kRasterSize = 82;
inline constexpr int16_t kRingCount = 87;
inline constexpr int16_t kRadius = 89;
inline constexpr int16_t kOuter = 90;
inline constexpr int16_t kRays = 91;
inline constexpr int16_t kMirror = 92;
inline constexpr int16_t kHalfEdge = 93;
inline constexpr int16_t kSystem = 94;
inline constexpr int16_t kCell = 95;
}  // namespace phaseImage

// The phase raster built from the per-ray fields: phraster.dat created (and put in place at
// the same 96), paramet.dat's ray count and half edge, the landing points and phases ray by
// ray, the cell written.
namespace phaseRaster {
inline constexpr int16_t kCreate = 96;
inline constexpr int16_t kRays = 97;
inline constexpr int16_t kHalfEdge = 98;
inline constexpr int16_t kX = 99;
inline constexpr int16_t kY = 100;
inline constexpr int16_t kDelta = 101;
inline constexpr int16_t kWriteCell = 102;
}  // namespace phaseRaster

// A stored run read whole into memory (the module, the export). It reads the elements the
// program's own readers read and reports a failure with their numbers, so that one damaged
// field shows one site whichever reader met it: paramet.dat as the intensity image's summary,
// the landing points and phases as the phase raster; the weights, which no picture reads,
// have 113.
namespace storedRun {
inline constexpr int16_t kFirstParameter = intensityImage::kFirstParameter;
inline constexpr int16_t kX = phaseRaster::kX;
inline constexpr int16_t kY = phaseRaster::kY;
inline constexpr int16_t kDelta = phaseRaster::kDelta;
inline constexpr int16_t kWeight = 113;
}  // namespace storedRun

}  // namespace pk::site
