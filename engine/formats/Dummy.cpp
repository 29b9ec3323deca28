// Returns 1; it takes no input and has no other effect.
int dummy_engine_formats() { return 1; }
