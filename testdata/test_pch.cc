// The owner of the test programs' precompiled header (zv_test_support in
// cmake/zv.cmake): a program without tests of its own.
