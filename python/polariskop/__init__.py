"""The ray computation of the Savart polariscope: optics data sets and *.opt files, the trace
of a bundle into numpy arrays (landing points, intensities, Savart phases), rasters and
pictures of any size, and run directories as the program writes and reads them."""
from polariskop._polariskop import *  # noqa: F401,F403 (the module's names are its own)
from polariskop._polariskop import __version__
from polariskop._picture import Picture
from polariskop import _polariskop

__all__ = sorted([name for name in dir(_polariskop) if not name.startswith("_")] + ["Picture"])
del _polariskop
