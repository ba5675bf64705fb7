// Ids the stored values are checked against. The drawing and the unlock
// rules of these items live with the gear and flag code.

const FLAGS = [
  ["israel", "Israel"], ["china", "China"], ["russia", "Russia"], ["usa", "USA"],
  ["canada", "Canada"], ["uk", "United Kingdom"], ["france", "France"], ["germany", "Germany"],
  ["italy", "Italy"], ["spain", "Spain"], ["ireland", "Ireland"], ["netherlands", "Netherlands"],
  ["austria", "Austria"], ["poland", "Poland"], ["ukraine", "Ukraine"], ["sweden", "Sweden"],
  ["norway", "Norway"], ["finland", "Finland"], ["denmark", "Denmark"], ["switzerland", "Switzerland"],
  ["japan", "Japan"], ["brazil", "Brazil"], ["mexico", "Mexico"], ["southkorea", "South Korea"],
  ["australia", "Australia"], ["newzealand", "New Zealand"], ["iceland", "Iceland"], ["belgium", "Belgium"],
  ["portugal", "Portugal"], ["greece", "Greece"], ["turkey", "Turkey"], ["scotland", "Scotland"],
  ["argentina", "Argentina"], ["colombia", "Colombia"], ["egypt", "Egypt"], ["hungary", "Hungary"],
  ["romania", "Romania"], ["czechia", "Czechia"], ["vatican", "Vatican City"],
].map(([id, name]) => ({ id, name }));

const SKI_IDS = [
  "blue", "green", "orange", "black", "red", "purple", "yellow", "stripe",
  "surf", "surf_green", "surf_orange", "surf_red", "surf_purple", "surf_yellow", "surf_stripe", "surfcool",
];

// Board ids of older versions and what they became.
const OLD_SKIS = { dark: "blue", surfred: "surfcool", surfgold: "surfcool", surfnavy: "surfcool",
  surfblack: "surfcool", surfgray: "surfcool", surf_black: "surf" };

const THEME_IDS = ["classic", "win10", "win10d", "gnome", "gnomed", "gnomeg"];

function flagKnown(id) {
  return FLAGS.some((f) => f.id === id);
}
