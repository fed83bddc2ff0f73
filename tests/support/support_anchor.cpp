// Keeps the test support library non-empty while it has no other sources.
namespace { [[maybe_unused]] int support_anchor = 0; }
