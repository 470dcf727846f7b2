// Placeholder until the window back end is built.
namespace pk {}
