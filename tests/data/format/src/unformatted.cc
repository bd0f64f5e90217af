// A source scripts/check-format must refuse: not as clang-format writes it
// (the spacing and the braces below).
int  first( const unsigned char* p, const unsigned char* end ) { if (p != end) return *p; return 0; }
