/*
 * Keeps the fixed tables of furniture, games, emotes, gestures, sounds, pets, settings pages,
 * surfaces and colors, and turns text ids into rows, enum values or positions. The tables are
 * constexpr statics inside functions, handed out by reference, so pointers to their rows stay
 * valid for the whole run and no initialization order between source files matters. Lookups scan
 * from the front: findById serves the tables keyed by id, while findFurniture first tries the
 * encoded custom kinds and then the fixed table. Unknown text gives a null pointer or -1 from the
 * lookups, but a default value from the room and status parsers.
 */
#include "model/catalog.h"

#include "model/convert.h"

namespace vl {

namespace {

// The result points into the table passed in, so that table must outlive it; the callers here pass
// static ones. The comparison is exact, including case, and if two rows shared an id the first
// would win. N is deduced from the array, so a table can grow without a change here.
template <typename Row, size_t N>
const Row* findById(const std::array<Row, N>& table, std::string_view id) {
  for (const Row& r : table)
    if (r.id == id) return &r;
  return nullptr;
}

// Uppercase digits are refused, so an id has just one accepted spelling: "ab" passes and "AB" does
// not.
bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

} // namespace

// The two numbers after the category are width and height in the order customFurnitureDefs uses,
// and the next one is 3 for wall pieces there and here. The category must be spelled exactly as in
// kFurnitureCategories, and the rows are grouped in that list's order. kFurnitureCount has to
// follow the number of rows: too many rows fail to compile, but too few leave default-valued rows
// at the end without an error. The kinds "lampara", "termo", "pizarra", "consola", "sillon" and
// "parlante" are also targets of normalizePropKind, so renaming one means changing both places.
const std::array<FurnitureDef, kFurnitureCount>& kFurniture() {
  static constexpr std::array<FurnitureDef, kFurnitureCount> t{{
      {"cama", "Cama", "Muebles", 2, 3, 1, true, false},
      {"cama_roja", "Cama roja", "Muebles", 2, 3, 1, true, false},
      {"cama_verde", "Cama verde", "Muebles", 2, 3, 1, true, false},
      {"cama_gamer", "Cama gamer", "Muebles", 2, 3, 1, true, false},
      {"cama_doble", "Cama doble", "Muebles", 3, 3, 1, true, false},
      {"cama_doble_roja", "Doble roja", "Muebles", 3, 3, 1, true, false},
      {"litera", "Cucheta", "Muebles", 2, 3, 1, true, false},
      {"escritorio", "Escritorio", "Muebles", 3, 1, 1, true, false},
      {"escritorio_blanco", "Escrit. blanco", "Muebles", 3, 1, 1, true, false},
      {"mesa", "Mesa", "Muebles", 3, 2, 1, true, false},
      {"mesa_blanca", "Mesa blanca", "Muebles", 3, 2, 1, true, false},
      {"mesa_oscura", "Mesa oscura", "Muebles", 3, 2, 1, true, false},
      {"mesa_redonda", "Mesa redonda", "Muebles", 2, 2, 1, true, false},
      {"mesita", "Mesita", "Muebles", 1, 1, 1, true, false},
      {"mesita_blanca", "Mesita blanca", "Muebles", 1, 1, 1, true, false},
      {"mesa_ratona", "Mesa ratona", "Muebles", 2, 1, 1, true, false},
      {"biblioteca", "Biblioteca", "Muebles", 2, 1, 1, true, false},
      {"biblioteca_blanca", "Bibl. blanca", "Muebles", 2, 1, 1, true, false},
      {"biblioteca_oscura", "Bibl. oscura", "Muebles", 2, 1, 1, true, false},
      {"ropero", "Ropero", "Muebles", 2, 1, 1, true, false},
      {"ropero_blanco", "Ropero blanco", "Muebles", 2, 1, 1, true, false},
      {"comoda", "Cómoda", "Muebles", 2, 1, 1, true, false},
      {"comoda_blanca", "Cómoda blanca", "Muebles", 2, 1, 1, true, false},
      {"vitrina", "Vitrina", "Muebles", 2, 1, 1, true, false},
      {"perchero", "Perchero", "Muebles", 1, 1, 1, true, false},
      {"biombo", "Biombo", "Muebles", 3, 1, 1, true, false},
      {"caja", "Caja", "Muebles", 1, 1, 1, true, false},
      {"cofre", "Cofre", "Muebles", 1, 1, 1, true, false},
      {"silla", "Silla", "Asientos", 1, 1, 1, false, false},
      {"silla_blanca", "Silla blanca", "Asientos", 1, 1, 1, false, false},
      {"silla_oscura", "Silla oscura", "Asientos", 1, 1, 1, false, false},
      {"silla_gamer", "Silla gamer", "Asientos", 1, 1, 1, false, false},
      {"silla_gamer_azul", "Gamer azul", "Asientos", 1, 1, 1, false, false},
      {"silla_gamer_rosa", "Gamer rosa", "Asientos", 1, 1, 1, false, false},
      {"silla_gamer_verde", "Gamer verde", "Asientos", 1, 1, 1, false, false},
      {"banqueta", "Banqueta", "Asientos", 1, 1, 1, false, false},
      {"banqueta_azul", "Banqueta azul", "Asientos", 1, 1, 1, false, false},
      {"sillon", "Puff", "Asientos", 1, 1, 1, false, false},
      {"puff_rojo", "Puff rojo", "Asientos", 1, 1, 1, false, false},
      {"puff_azul", "Puff azul", "Asientos", 1, 1, 1, false, false},
      {"puff_verde", "Puff verde", "Asientos", 1, 1, 1, false, false},
      {"butaca", "Butaca", "Asientos", 1, 1, 1, false, false},
      {"butaca_verde", "Butaca verde", "Asientos", 1, 1, 1, false, false},
      {"trono", "Trono", "Asientos", 1, 1, 1, false, false},
      {"banco", "Banco", "Asientos", 2, 1, 1, false, false},
      {"sofa", "Sofá", "Asientos", 3, 1, 1, true, false},
      {"sofa_azul", "Sofá azul", "Asientos", 3, 1, 1, true, false},
      {"sofa_verde", "Sofá verde", "Asientos", 3, 1, 1, true, false},
      {"sofa_gris", "Sofá gris", "Asientos", 3, 1, 1, true, false},
      {"sofa_violeta", "Sofá violeta", "Asientos", 3, 1, 1, true, false},
      {"setup", "Setup gamer", "Gaming", 3, 1, 1, true, true},
      {"setup_blanco", "Setup blanco", "Gaming", 3, 1, 1, true, true},
      {"setup_rosa", "Setup rosa", "Gaming", 3, 1, 1, true, true},
      {"setup_triple", "Triple monitor", "Gaming", 4, 1, 1, true, true},
      {"consola", "Arcade", "Gaming", 1, 1, 1, true, true},
      {"arcade_rojo", "Arcade rojo", "Gaming", 1, 1, 1, true, true},
      {"arcade_azul", "Arcade azul", "Gaming", 1, 1, 1, true, true},
      {"arcade_verde", "Arcade verde", "Gaming", 1, 1, 1, true, true},
      {"pinball", "Pinball", "Gaming", 1, 1, 1, true, true},
      {"simulador", "Simulador", "Gaming", 2, 2, 1, true, true},
      {"tele", "Tele", "Gaming", 3, 1, 1, true, true},
      {"parlante", "Parlante", "Gaming", 1, 1, 1, true, true},
      {"servidor", "Rack", "Gaming", 1, 1, 1, true, false},
      {"expendedora", "Expendedora", "Gaming", 1, 1, 1, true, true},
      {"metegol", "Metegol", "Gaming", 3, 2, 1, true, false},
      {"pool", "Mesa de pool", "Gaming", 4, 2, 1, true, false},
      {"pool_azul", "Pool azul", "Gaming", 4, 2, 1, true, false},
      {"pool_rojo", "Pool rojo", "Gaming", 4, 2, 1, true, false},
      {"ping_pong", "Ping pong", "Gaming", 4, 2, 1, true, false},
      {"air_hockey", "Air hockey", "Gaming", 4, 2, 1, true, false},
      {"mesa_poker", "Mesa de póker", "Gaming", 3, 2, 1, true, false},
      {"consola_mesa", "Consola", "Gaming", 1, 1, 2, false, false},
      {"joystick", "Joystick", "Gaming", 1, 1, 2, false, false},
      {"vr", "Visor VR", "Gaming", 1, 1, 2, false, false},
      {"trofeo", "Trofeo", "Gaming", 1, 1, 2, false, false},
      {"aro_luz", "Aro de luz", "Stream", 1, 1, 1, true, true},
      {"camara", "Cámara", "Stream", 1, 1, 1, true, true},
      {"reflector", "Reflector", "Stream", 1, 1, 1, true, true},
      {"panel_verde", "Panel verde", "Stream", 3, 1, 1, true, false},
      {"microfono", "Micrófono", "Stream", 1, 1, 2, false, false},
      {"laptop", "Notebook", "Stream", 1, 1, 2, false, false},
      {"monitor", "Monitor", "Stream", 1, 1, 2, false, true},
      {"auriculares", "Auriculares", "Stream", 1, 1, 2, false, false},
      {"consola_mezcla", "Mezcladora", "Stream", 2, 1, 2, false, false},
      {"heladera", "Heladera", "Cocina", 1, 1, 1, true, false},
      {"heladera_roja", "Heladera roja", "Cocina", 1, 1, 1, true, false},
      {"heladera_negra", "Heladera negra", "Cocina", 1, 1, 1, true, false},
      {"cocina", "Cocina", "Cocina", 1, 1, 1, true, true},
      {"mesada", "Mesada", "Cocina", 2, 1, 1, true, false},
      {"bacha", "Bacha", "Cocina", 2, 1, 1, true, false},
      {"isla", "Isla", "Cocina", 4, 1, 1, true, false},
      {"barra", "Barra", "Cocina", 3, 1, 1, true, false},
      {"bodega", "Bodega", "Cocina", 2, 1, 1, true, false},
      {"barril", "Barril", "Cocina", 1, 1, 1, true, false},
      {"lavarropas", "Lavarropas", "Cocina", 1, 1, 1, true, false},
      {"tacho", "Tacho", "Cocina", 1, 1, 1, true, false},
      {"termo", "Termo y mate", "Cocina", 1, 1, 2, false, false},
      {"cafetera", "Cafetera", "Cocina", 1, 1, 2, false, false},
      {"microondas", "Microondas", "Cocina", 1, 1, 2, false, false},
      {"tostadora", "Tostadora", "Cocina", 1, 1, 2, false, false},
      {"pizza", "Pizza", "Cocina", 1, 1, 2, false, false},
      {"frutera", "Frutera", "Cocina", 1, 1, 2, false, false},
      {"botellas", "Botellas", "Cocina", 1, 1, 2, false, false},
      {"alacena", "Alacena", "Cocina", 2, 1, 3, false, false},
      {"planta", "Planta", "Deco", 1, 1, 1, true, false},
      {"planta_alta", "Palmera", "Deco", 1, 1, 1, true, false},
      {"monstera", "Monstera", "Deco", 1, 1, 1, true, false},
      {"cactus", "Cactus", "Deco", 1, 1, 1, true, false},
      {"maceta_flores", "Jardinera", "Deco", 2, 1, 1, true, false},
      {"lampara", "Lámpara", "Deco", 1, 1, 1, true, true},
      {"lampara_roja", "Lámpara roja", "Deco", 1, 1, 1, true, true},
      {"pizarra", "Pizarra", "Deco", 1, 1, 1, true, false},
      {"pecera", "Pecera", "Deco", 2, 1, 1, true, false},
      {"hogar", "Hogar", "Deco", 3, 1, 1, true, true},
      {"espejo", "Espejo", "Deco", 1, 1, 1, true, false},
      {"estatua", "Estatua", "Deco", 1, 1, 1, true, false},
      {"reloj_pie", "Reloj de pie", "Deco", 1, 1, 1, true, false},
      {"telescopio", "Telescopio", "Deco", 1, 1, 1, true, false},
      {"robot", "Robot", "Deco", 1, 1, 1, true, true},
      {"guitarra", "Guitarra", "Deco", 1, 1, 1, true, false},
      {"guitarra_electrica", "Eléctrica", "Deco", 1, 1, 1, true, false},
      {"bateria", "Batería", "Deco", 2, 2, 1, true, false},
      {"piano", "Piano", "Deco", 3, 1, 1, true, false},
      {"gato", "Gato", "Deco", 1, 1, 1, true, false},
      {"perro", "Perro", "Deco", 1, 1, 1, true, false},
      {"cucha", "Cucha", "Deco", 2, 1, 1, true, false},
      {"rascador", "Rascador", "Deco", 1, 1, 1, true, false},
      {"velador", "Velador", "Deco", 1, 1, 2, false, true},
      {"lampara_lava", "Lava", "Deco", 1, 1, 2, false, true},
      {"vela", "Vela", "Deco", 1, 1, 2, false, true},
      {"bonsai", "Bonsái", "Deco", 1, 1, 2, false, false},
      {"flores", "Florero", "Deco", 1, 1, 2, false, false},
      {"globo", "Globo", "Deco", 1, 1, 2, false, false},
      {"tocadiscos", "Tocadiscos", "Deco", 1, 1, 2, false, false},
      {"peluche", "Peluche", "Deco", 1, 1, 2, false, false},
      {"libros", "Libros", "Deco", 1, 1, 2, false, false},
      {"alfombra", "Roja", "Alfombras", 5, 4, 0, false, false},
      {"alfombra_azul", "Azul", "Alfombras", 5, 4, 0, false, false},
      {"alfombra_verde", "Verde", "Alfombras", 5, 4, 0, false, false},
      {"alfombra_violeta", "Violeta", "Alfombras", 5, 4, 0, false, false},
      {"alfombra_negra", "Neón", "Alfombras", 5, 4, 0, false, false},
      {"alfombra_chica", "Chica azul", "Alfombras", 3, 2, 0, false, false},
      {"alfombra_chica_roja", "Chica roja", "Alfombras", 3, 2, 0, false, false},
      {"alfombra_chica_verde", "Chica verde", "Alfombras", 3, 2, 0, false, false},
      {"alfombra_redonda", "Redonda", "Alfombras", 3, 3, 0, false, false},
      {"alfombra_redonda_rosa", "Red. rosa", "Alfombras", 3, 3, 0, false, false},
      {"alfombra_redonda_amarilla", "Red. amarilla", "Alfombras", 3, 3, 0, false, false},
      {"alfombra_damero", "Damero", "Alfombras", 4, 4, 0, false, false},
      {"alfombra_oso", "Oso", "Alfombras", 3, 3, 0, false, false},
      {"alfombra_joystick", "Joystick", "Alfombras", 4, 3, 0, false, false},
      {"camino", "Camino", "Alfombras", 6, 2, 0, false, false},
      {"felpudo", "Felpudo", "Alfombras", 2, 1, 0, false, false},
      {"cuadro", "Paisaje", "Pared", 1, 1, 3, false, false},
      {"cuadro_noche", "Noche", "Pared", 1, 1, 3, false, false},
      {"cuadro_abstracto", "Abstracto", "Pared", 1, 1, 3, false, false},
      {"poster_espada", "Póster RPG", "Pared", 1, 1, 3, false, false},
      {"poster_nave", "Póster nave", "Pared", 1, 1, 3, false, false},
      {"poster_calavera", "Póster rock", "Pared", 1, 1, 3, false, false},
      {"ventana", "Ventana", "Pared", 2, 1, 3, false, false},
      {"ventana_noche", "Vent. noche", "Pared", 2, 1, 3, false, false},
      {"cortina", "Cortina", "Pared", 2, 1, 3, false, false},
      {"neon", "Neón GG", "Pared", 2, 1, 3, false, true},
      {"neon_verde", "Neón verde", "Pared", 2, 1, 3, false, true},
      {"neon_corazon", "Corazón", "Pared", 1, 1, 3, false, true},
      {"neon_play", "Play", "Pared", 1, 1, 3, false, true},
      {"neon_luna", "Luna", "Pared", 1, 1, 3, false, true},
      {"tira_led", "Tira LED", "Pared", 3, 1, 3, false, true},
      {"guirnalda", "Guirnalda", "Pared", 3, 1, 3, false, true},
      {"banderines", "Banderines", "Pared", 3, 1, 3, false, false},
      {"bandera", "Bandera", "Pared", 2, 1, 3, false, false},
      {"mapa", "Mapa", "Pared", 2, 1, 3, false, false},
      {"reloj", "Reloj", "Pared", 1, 1, 3, false, false},
      {"estante", "Estante", "Pared", 2, 1, 3, false, false},
      {"estante_trofeos", "Trofeos", "Pared", 2, 1, 3, false, false},
      {"espejo_pared", "Espejo", "Pared", 1, 1, 3, false, false},
      {"dardos", "Dardos", "Pared", 1, 1, 3, false, false},
      {"aire", "Aire", "Pared", 2, 1, 3, false, false},
      {"pantalla_gigante", "Pantalla", "Pared", 4, 2, 3, false, true},
      {"parrilla", "Parrilla", "Patio", 2, 1, 1, true, true},
      {"fogon", "Fogón", "Patio", 2, 1, 1, true, true},
      {"mesa_picnic", "Picnic", "Patio", 3, 2, 1, true, false},
      {"sombrilla", "Sombrilla", "Patio", 1, 1, 1, true, false},
      {"reposera", "Reposera", "Patio", 1, 2, 1, true, false},
      {"reposera_roja", "Reposera roja", "Patio", 1, 2, 1, true, false},
      {"hamaca", "Hamaca", "Patio", 3, 1, 1, true, false},
      {"pileta", "Pileta", "Patio", 7, 4, 1, true, false},
      {"jacuzzi", "Jacuzzi", "Patio", 3, 3, 1, true, true},
      {"fuente", "Fuente", "Patio", 3, 2, 1, true, false},
      {"carpa", "Carpa", "Patio", 3, 2, 1, true, false},
      {"arbol", "Árbol", "Patio", 2, 1, 1, true, false},
      {"arbol_rosa", "Cerezo", "Patio", 2, 1, 1, true, false},
      {"arbol_otono", "Otoño", "Patio", 2, 1, 1, true, false},
      {"arbol_pino", "Pino", "Patio", 2, 1, 1, true, false},
      {"arbusto", "Arbusto", "Patio", 1, 1, 1, true, false},
      {"cerca", "Cerca", "Patio", 2, 1, 1, true, false},
      {"farol", "Farol", "Patio", 1, 1, 1, true, true},
      {"aro_basquet", "Aro", "Patio", 1, 1, 1, true, false},
      {"arco_futbol", "Arco", "Patio", 4, 1, 1, true, false},
      {"cancha", "Cancha", "Patio", 6, 6, 0, false, false},
      {"enano", "Enano", "Patio", 1, 1, 1, true, false},
      {"buzon", "Buzón", "Patio", 1, 1, 1, true, false},
      {"dj", "Cabina DJ", "Fiesta", 3, 1, 1, true, true},
      {"bola_disco", "Bola disco", "Fiesta", 1, 1, 1, true, true},
      {"karaoke", "Karaoke", "Fiesta", 1, 1, 1, true, true},
      {"mesa_dulces", "Mesa dulce", "Fiesta", 3, 1, 1, true, false},
      {"globos", "Globos", "Fiesta", 1, 1, 1, true, false},
      {"arbol_navidad", "Arbolito", "Fiesta", 2, 1, 1, true, true},
      {"regalo", "Regalo", "Fiesta", 1, 1, 1, true, false},
      {"muneco_nieve", "Muñeco nieve", "Fiesta", 1, 1, 1, true, false},
      {"calabaza", "Calabaza", "Fiesta", 1, 1, 1, true, true},
      {"torta", "Torta", "Fiesta", 1, 1, 2, false, false},
  }};
  return t;
}

// Makes one row for each size and placement rather than one for each custom piece. Rows 0 to 15
// are floor pieces and those from 16 on wall pieces; within a block the width runs fastest, then
// the height. All rows carry the same kind "propio", so a row describes only the shape, and the
// caller has to keep the full kind string to tell pieces apart. findCustomFurniture can ask for
// row 31, so kCustomFurnitureCount must be at least 32.
const std::array<FurnitureDef, kCustomFurnitureCount>& customFurnitureDefs() {
  // The lambda is called on the spot to initialize a constexpr variable, so the loop runs at
  // compile time and the table needs no setup at run time.
  static constexpr std::array<FurnitureDef, kCustomFurnitureCount> t = [] {
    std::array<FurnitureDef, kCustomFurnitureCount> rows{};
    for (size_t i = 0; i < rows.size(); ++i) {
      const bool wall = i >= 16;
      // Row 22 is a wall row: 22 % 4 = 2 gives width 3, and 22 / 4 = 5 with 5 % 4 = 1 gives height
      // 2. The second % 4 is what brings rows 16 to 31 back to heights 1 to 4.
      rows[i] = FurnitureDef{"propio", "Propio", "Propios", 1 + static_cast<int>(i % 4),
                             1 + static_cast<int>((i / 4) % 4), static_cast<uint8_t>(wall ? 3 : 1),
                             !wall, false};
    }
    return rows;
  }();
  return t;
}

// Decodes a kind made of 'u', the width, 'x', the height, 'f' or 'w', a colon and 32 lowercase hex
// digits. "u3x2w:" plus its digits gives row 16 + 1 * 4 + 2 = 22, a wall piece 3 wide and 2 high.
// The digits are checked for form but not looked up, so a non-null result means the kind is well
// formed, not that a piece with that id exists.
const FurnitureDef* findCustomFurniture(std::string_view kind) {
  // The length test has to come first: the || chain stops there for short text, so the fixed
  // positions after it are read only when they exist.
  if (kind.size() != 38 || kind[0] != 'u' || kind[2] != 'x' || kind[5] != ':') return nullptr;
  const char w = kind[1], h = kind[3], place = kind[4];
  // These bounds keep the row index inside the table. A width of '0' would turn into a huge size_t
  // in the subtraction below, and a '5' would land on the row of another size.
  if (w < '1' || w > '4' || h < '1' || h > '4') return nullptr;
  if (place != 'f' && place != 'w') return nullptr;
  for (size_t i = 6; i < 38; ++i)
    if (!isLowerHex(kind[i])) return nullptr;
  // The inverse of the layout built in customFurnitureDefs; the order of rows there and this
  // formula can only change together.
  const size_t row = (place == 'w' ? 16 : 0) + static_cast<size_t>(h - '1') * 4 +
                     static_cast<size_t>(w - '1');
  return &customFurnitureDefs()[row];
}

// The order of the two searches cannot change a result, because a custom kind has a colon at
// position 5 and no kind in the fixed table contains one. "propio", the kind shown in the custom
// rows, is not found by itself, so a row's own kind cannot be used to look a custom piece up
// again. Aliases such as "lamp" are not found either unless normalizePropKind has replaced them
// first.
const FurnitureDef* findFurniture(std::string_view kind) {
  if (const FurnitureDef* custom = findCustomFurniture(kind)) return custom;
  for (const FurnitureDef& d : kFurniture())
    if (d.kind == kind) return &d;
  return nullptr;
}

// Replaces alternative names with kinds of the furniture table and passes everything else through
// unchanged. Unknown text therefore comes back as it was, and the result still needs findFurniture
// and a null check. None of the replacements is itself an alias, so applying the function twice
// gives the same as once.
std::string normalizePropKind(std::string_view kind) {
  if (kind == "lamp") return "lampara";
  if (kind == "mate") return "termo";
  if (kind == "score" || kind == "board") return "pizarra";
  // The kind "consola" is the row labelled "Arcade"; the row labelled "Consola" has the kind
  // "consola_mesa".
  if (kind == "arcade") return "consola";
  // Both names lead to the row labelled "Puff", whose kind is "sillon", not to one of the "silla"
  // rows.
  if (kind == "puff" || kind == "chair") return "sillon";
  if (kind == "speaker" || kind == "boombox" || kind == "radio") return "parlante";
  return std::string(kind);
}

// Writes the English name, one of the spellings roomFromString accepts. The case numbers must
// agree with the values of RoomId, since the switch works on the raw number and the compiler
// cannot compare it with the enumerators.
std::string roomToString(RoomId room) {
  const auto v = static_cast<unsigned>(room);
  switch (v) {
  case 0: return "gaming";
  case 1: return "kitchen";
  case 2: return "study";
  case 3: return "living";
  case 4: return "balcony";
  case 5: return "hall";
  // Bedrooms count from 1 and start at value 6: 6 becomes "bed1" and 15 becomes "bed10". That is
  // the last one roomFromString reads back; the text for a higher value would parse as Living.
  default: return "bed" + std::to_string(v - 5);
  }
}

// Accepts English and Spanish names, matched exactly and in lower case. "living" has no test of
// its own and reaches the last return, the same one that takes empty and unknown text, so a caller
// cannot tell a real "living" from a failed parse.
RoomId roomFromString(std::string_view t) {
  if (t == "gaming" || t == "juegos") return RoomId::Gaming;
  if (t == "kitchen" || t == "cocina") return RoomId::Kitchen;
  if (t == "study" || t == "estudio") return RoomId::Study;
  // Several names share this room, so the text does not survive a round trip: "brb" comes back
  // from roomToString as "balcony".
  if (t == "balcony" || t == "balcon" || t == "patio" || t == "brb" || t == "bano")
    return RoomId::Balcony;
  if (t == "hall" || t == "pasillo") return RoomId::Hall;
  if (t.size() >= 3 && t.substr(0, 3) == "bed") {
    // The prefix has matched, so there are at least three characters and substr(3) is at worst
    // empty; it cannot throw.
    const long n = parseLong(t.substr(3));
    // "bed3" gives 5 + 3 = 8, which roomToString turns back into "bed3". The range test comes
    // before the cast and keeps it within 6 to 15; "bed0" and "bed11" fall to Living.
    if (n >= 1 && n <= 10) return static_cast<RoomId>(5 + n);
    return RoomId::Living;
  }
  return RoomId::Living;
}

// The default branch takes Available and also a value outside the enum, so the result is one of
// four words. statusFromString reads each of them back to its status, "available" by way of its
// fallback.
std::string statusToString(UserStatus status) {
  switch (status) {
  case UserStatus::Busy: return "busy";
  case UserStatus::Dnd: return "dnd";
  case UserStatus::Away: return "away";
  default: return "available";
  }
}

// Accepts the English and the Spanish word, matched exactly. Anything else counts as Available,
// including empty text and other capitalization: "Busy" is not read as Busy.
UserStatus statusFromString(std::string_view t) {
  if (t == "busy" || t == "ocupado") return UserStatus::Busy;
  if (t == "dnd" || t == "nomolestar") return UserStatus::Dnd;
  if (t == "away" || t == "ausente") return UserStatus::Away;
  return UserStatus::Available;
}

// The names repeat the category column of kFurniture letter for letter, and a difference in a
// single accent or capital would leave rows that match no entry. "Propios", the category of the
// custom rows, is not in this list, so code that walks it has to handle those pieces separately.
const std::array<std::string_view, 10>& kFurnitureCategories() {
  static constexpr std::array<std::string_view, 10> t{
      "Muebles", "Asientos", "Gaming", "Stream", "Cocina",
      "Deco",    "Alfombras", "Pared", "Patio", "Fiesta"};
  return t;
}

// A channel's position is the number chatChannelIndex returns, so inserting or reordering names
// renumbers the channels behind them.
const std::array<std::string_view, 4>& kChatChannels() {
  static constexpr std::array<std::string_view, 4> t{"general", "buscar-grupo", "clips", "memes"};
  return t;
}

// Gives 0 for "general" and 3 for "memes". Unknown text gives -1, which has to be tested before
// the result is used as an index, because converted to size_t it becomes a huge number.
int chatChannelIndex(std::string_view channel) {
  const auto& t = kChatChannels();
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == channel) return static_cast<int>(i);
  return -1;
}

// The texts name goals, minutes and rounds in plain words that no constant here feeds, so a change
// to a game's rules or keys has to be repeated in them by hand.
const std::array<GameDef, 5>& kGames() {
  static constexpr std::array<GameDef, 5> t{{
      {"fulbo", "Fulbo", "Gana el primero en llegar a 5 goles, o el que va arriba a los 3 minutos",
       "WASD: correr · Espacio: patear"},
      {"globazos", "Globazos",
       "Tres globazos te dejan afuera unos segundos. Gana el primer equipo en sacar a 10",
       "WASD: correr · Mouse: apuntar · Clic o Espacio: tirar"},
      {"sumo", "Sumo", "Empujá a los otros afuera del círculo. Gana el primero en ganar 3 rondas",
       "WASD: moverse · Espacio: embestir"},
      {"motos", "Motos de luz",
       "No choques contra ninguna estela. Gana el primero en ganar 3 rondas", "WASD: doblar"},
      {"cuatro", "Cuatro en línea", "Juntá cuatro fichas. Cada equipo se turna para jugar",
       "Clic en una columna"},
  }};
  return t;
}

// A null result means the id is not in the table; callers have to test for it before reading the
// row.
const GameDef* findGame(std::string_view id) { return findById(kGames(), id); }

// The flag and the number go together: each row with true has 0, and each row with false has a
// value from 1.0 to 2.6. A new row should keep that pairing. Labels contain accented letters, so
// their size in bytes can exceed the letters shown: in UTF-8 "Sí" takes 3 bytes.
const std::array<EmoteDef, 22>& kEmotes() {
  static constexpr std::array<EmoteDef, 22> t{{
      {"cumbia", "Cumbia", true, 0.0f},
      {"twist", "Twist", true, 0.0f},
      {"robot", "Robot", true, 0.0f},
      {"floss", "Floss", true, 0.0f},
      {"breakdance", "Breakdance", true, 0.0f},
      {"pogo", "Pogo", true, 0.0f},
      {"ola", "La ola", true, 0.0f},
      {"tango", "Tango", true, 0.0f},
      {"rave", "Rave", true, 0.0f},
      {"moonwalk", "Moonwalk", true, 0.0f},
      {"sentado", "Sentarse", true, 0.0f},
      {"dormir", "Dormir", true, 0.0f},
      {"flexiones", "Flexiones", true, 0.0f},
      {"saludo", "Saludar", false, 1.6f},
      {"si", "Sí", false, 1.4f},
      {"no", "No", false, 1.4f},
      {"festejo", "Festejar", false, 2.2f},
      {"susto", "Susto", false, 1.2f},
      {"giro", "Pirueta", false, 1.0f},
      {"bronca", "Bronca", false, 1.6f},
      {"reverencia", "Reverencia", false, 1.8f},
      {"desmayo", "Desmayo", false, 2.6f},
  }};
  return t;
}

const EmoteDef* findEmote(std::string_view id) { return findById(kEmotes(), id); }

// Where the last column is filled in, it names an emote by its id in kEmotes, such as "festejo" or
// "tango". The compiler does not check the link, so renaming an emote there without changing it
// here would make findEmote return null for that gesture.
const std::array<GestureDef, 6>& kGestures() {
  static constexpr std::array<GestureDef, 6> t{{
      {"mate", "Mandar un mate", "te mandó un mate", ""},
      {"cinco", "Chocar los cinco", "te chocó los cinco", "festejo"},
      {"abrazo", "Dar un abrazo", "te dio un abrazo", "saludo"},
      {"baile", "Sacar a bailar", "te sacó a bailar", "tango"},
      {"llamar", "Llamar la atención", "te está llamando", ""},
      {"almohadazo", "Almohadazo", "te revoleó una almohada", "susto"},
  }};
  return t;
}

const GestureDef* findGesture(std::string_view id) { return findById(kGestures(), id); }

// These rows hold only an id and a label, no audio. "error" is an ordinary sound id here and does
// not signal a failed lookup; findSound does that with null.
const std::array<SoundDef, 12>& kSounds() {
  static constexpr std::array<SoundDef, 12> t{{
      {"bocina", "Bocina"},
      {"redoble", "Redoble"},
      {"triste", "Trombón triste"},
      {"victoria", "Victoria"},
      {"moneda", "Moneda"},
      {"laser", "Láser"},
      {"grillos", "Grillos"},
      {"error", "Error"},
      {"aplausos", "Aplausos"},
      {"boing", "Boing"},
      {"alarma", "Alarma"},
      {"bajon", "Bajón"},
  }};
  return t;
}

const SoundDef* findSound(std::string_view id) { return findById(kSounds(), id); }

// Ids are unique only within their own table. "perro" and "gato" are also furniture kinds, so
// findPet and findFurniture both succeed on them with different rows, and an id has to be kept
// together with the table it belongs to.
const std::array<PetDef, 14>& kPets() {
  static constexpr std::array<PetDef, 14> t{{
      {"perro", "Perro"},
      {"salchicha", "Salchicha"},
      {"gato", "Gato"},
      {"gato_negro", "Gato negro"},
      {"carpincho", "Carpincho"},
      {"conejo", "Conejo"},
      {"pato", "Pato"},
      {"pinguino", "Pingüino"},
      {"zorro", "Zorro"},
      {"tortuga", "Tortuga"},
      {"rana", "Rana"},
      {"gallina", "Gallina"},
      {"dragon", "Dragón"},
      {"slime", "Slime"},
  }};
  return t;
}

const PetDef* findPet(std::string_view id) { return findById(kPets(), id); }

// The rows have no id column, so a page can be told apart only by its position or its title.
// Moving a row changes the position of those after it.
const std::array<SettingsPageDef, 8>& kSettingsPages() {
  static constexpr std::array<SettingsPageDef, 8> t{{
      {"Mi perfil", "user"},
      {"Personaje", "palette"},
      {"Mascota", "paw"},
      {"Voz y audio", "mic"},
      {"Actividad", "games"},
      {"Apariencia", "decorate"},
      {"Bots", "bot"},
      {"Sala y conexión", "home"},
  }};
  return t;
}

const std::array<int32_t, 4>& kStartSteps() {
  static constexpr std::array<int32_t, 4> t{0, 1, 2, 7};
  return t;
}

// The number is not the row's position: "Deck" is row 7 but has 8, and "Mármol" is row 8 but has
// 15. To get from a number to its row, search this column instead of indexing with it.
const std::array<SurfaceDef, 16>& kFloors() {
  static constexpr std::array<SurfaceDef, 16> t{{
      {"Madera", 0},
      {"Nogal", 1},
      {"Alfombra gamer", 2},
      {"Damero", 3},
      {"Piedra", 4},
      {"Roble claro", 5},
      {"Césped", 6},
      {"Deck", 8},
      {"Mármol", 15},
      {"Alfombra gris", 16},
      {"Alfombra roja", 17},
      {"Cerámica azul", 18},
      {"Ajedrez", 19},
      {"Grilla neón", 20},
      {"Parquet", 21},
      {"Arena", 22},
  }};
  return t;
}

// No number here also occurs in kFloors, so a number found in either table belongs to one surface
// only. From "Azul" on they rise in steps of two, 23 to 39, and the values between appear in
// neither table, so a position cannot be turned into a number by counting.
const std::array<SurfaceDef, 11>& kWalls() {
  static constexpr std::array<SurfaceDef, 11> t{{
      {"Crema", 10},
      {"Gamer", 13},
      {"Azul", 23},
      {"Rosa", 25},
      {"Verde", 27},
      {"Ladrillo", 29},
      {"Negra", 31},
      {"Noche estrellada", 33},
      {"Madera", 35},
      {"Rayada", 37},
      {"Menta", 39},
  }};
  return t;
}

// Each entry is two "#rrggbb" colors joined by a comma without a space, 15 characters in all: the
// comma is at index 7 and the second color starts at index 8. New entries need the same form to
// split the same way.
const std::array<std::string_view, 10>& kBanners() {
  static constexpr std::array<std::string_view, 10> t{
      "#7c5cff,#2b1a66", "#ff5c8a,#6b1f4e", "#ff9a3c,#8a2b2b", "#3ddc84,#0f4f4a",
      "#4cc9f0,#1d3b8a", "#f7d154,#a8542a", "#b8c0d6,#4a5268", "#e0457b,#2a1a5e",
      "#6fd3c8,#20415e", "#2c2542,#0d0b14"};
  return t;
}

// Colors are packed as 0xRRGGBB with the top byte zero, so they carry no alpha: 0xd8504a is red
// 0xd8, green 0x50, blue 0x4a. The 14 entries match the count of 14 that kLookOptions gives for
// its color choices, so a color added here means changing those counts too.
const std::array<uint32_t, 14>& kLookColors() {
  static constexpr std::array<uint32_t, 14> t{0x2c2542, 0x6b4630, 0xb0703c, 0xf2d06b, 0xe8e6ee,
                                              0x8d90b3, 0xd8504a, 0xf08a3c, 0x4fa85a, 0x2f9a94,
                                              0x5ec8d8, 0x4470c4, 0x8a56c8, 0xf07ab4};
  return t;
}

// The 8 entries match the first count in kLookOptions, which kLookNames labels "Piel"; both have
// to change together.
const std::array<uint32_t, 8>& kSkinColors() {
  static constexpr std::array<uint32_t, 8> t{0xf9dcc4, 0xf0c09a, 0xe8b088, 0xd89a70,
                                             0xb87a54, 0x8a5a40, 0x5f3d2c, 0x8fc49a};
  return t;
}

// Runs parallel to kLookNames: position 1 is 9 options for "Pelo", position 3 is 5 for "Ropa",
// position 6 is 17 for "Cabeza y cara". Inserting or moving an entry in one array without the
// other would put every later count under the wrong label.
const std::array<int, 10>& kLookOptions() {
  static constexpr std::array<int, 10> t{8, 9, 14, 5, 14, 14, 17, 14, 9, 14};
  return t;
}

// "Color" stands at positions 7 and 9, each time for the part named just before it, so a label
// cannot serve as a key; only the position identifies an entry.
const std::array<std::string_view, 10>& kLookNames() {
  static constexpr std::array<std::string_view, 10> t{
      "Piel",     "Pelo",          "Color de pelo", "Ropa",             "Color de ropa",
      "Pantalón", "Cabeza y cara", "Color",         "Cuello y espalda", "Color"};
  return t;
}

} // namespace vl
