// Placeholder translation unit so the library links before its first window lands.
namespace tone {
int toneUIModuleAnchor() { return 0; }
}  // namespace tone
