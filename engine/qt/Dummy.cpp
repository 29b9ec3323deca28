// Returns the constant 1 and has no other effect.
int dummy_engine_qt() { return 1; }
