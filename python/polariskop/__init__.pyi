"""Types of the package polariskop."""
