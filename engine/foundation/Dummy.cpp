// Returns the constant 1 and reads or changes no state.
int dummy_engine_foundation() { return 1; }
