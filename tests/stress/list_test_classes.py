# SPDX-License-Identifier: MIT
"""Prints the test classes of a suite (a module of this folder), one a line: each becomes its
own ctest entry, so that ctest -j runs a suite's groups side by side.
   python3 list_test_classes.py hostile_setup_test"""

import sys
import unittest

module = __import__(sys.argv[1])
loader = unittest.TestLoader()
for name, value in vars(module).items():
    if (isinstance(value, type) and issubclass(value, unittest.TestCase) and value.__module__ == module.__name__
            and loader.getTestCaseNames(value)):
        print(name)
