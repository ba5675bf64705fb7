// Photos with the Camera accessory, saved through the engine's download.

let CAM_FLASH = -1e9;

function two(n) {
  return String(n).padStart(2, "0");
}

function photoName(d) {
  const day = d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate());
  const time = two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds());
  return "ombel-hollen-" + day + "-" + time + ".png";
}

function takePhoto() {
  try {
    CAM_FLASH = performance.now();
    sfx("pick");
    const c = document.getElementById("c");
    const k = Math.max(1, Math.round(1800 / c.width));
    const o = document.createElement("canvas");
    o.width = c.width * k;
    o.height = c.height * k;
    const x = o.getContext("2d");
    x.imageSmoothingEnabled = false;
    x.drawImage(c, 0, 0, o.width, o.height);
    const name = photoName(new Date());
    o.toBlob((b) => savePhoto(b, name), "image/png");
    say("Click! Photo saved", 1.2);
  } catch (e) {
    // a photo is never worth a broken run
  }
}

function savePhoto(blob, name) {
  try {
    if (!blob || !blob.size) return;
    const url = URL.createObjectURL(blob);
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 4000);
  } catch (e) {
    // dropped silently
  }
}
