"""The picture image() returns: a numpy array that notebooks show."""
import numpy

from polariskop._polariskop import _png


class Picture(numpy.ndarray):
    """An RGB picture as image() returns it: a height x width x 3 uint8 numpy array in every
    respect, which Jupyter and IPython show as the picture."""

    def _repr_png_(self):
        if self.ndim != 3 or self.shape[2] != 3 or self.dtype != numpy.uint8 or self.size == 0:
            return None  # a slice or a computed array that is no longer a picture
        return _png(self.view(numpy.ndarray))


Picture.__module__ = "polariskop"
