'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session } = require('./harness/browser.js');

const THEMES = ['classic', 'win10', 'win10d', 'gnome', 'gnomed', 'gnomeg'];
// Panels and how each is opened from the settings panel.
const PANELS = [['bRS', 'rsp'], ['bTh', 'thp'], ['bHS', 'hsp'], ['bAch', 'achp'], ['bOut', 'scp'], ['bFlg', 'flp'],
  ['bSw', 'prp'], ['bCh', 'chp'], ['bCr', 'crp']];

async function open(page, url, viewport, theme) {
  const p = await page(viewport);
  await p.addInitScript((th) => {
    localStorage.setItem('dozizoza-name', 'Kim');
    if (th) localStorage.setItem('dozizoza-theme', th);
  }, theme || '');
  await p.goto(url + '/game.html');
  await p.waitForFunction(() => typeof hud === 'function' && !document.getElementById('bT').hidden);
  await p.evaluate(() => document.getElementById('fadeIn') && document.getElementById('fadeIn').remove());
  return p;
}

const visible = (p, id) => p.evaluate((x) => shown(x) && document.getElementById(x).getClientRects().length > 0, id);

// Colours of screenshot pixels at page points, decoded by the browser itself.
async function pixels(p, points) {
  const png = (await p.screenshot()).toString('base64');
  return p.evaluate(async ([b64, pts]) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const x = c.getContext('2d');
    x.drawImage(img, 0, 0);
    return pts.map(([px, py]) => Array.from(x.getImageData(Math.floor(px), Math.floor(py), 1, 1).data.slice(0, 3)));
  }, [png, points]);
}

const rgb = (css) => (css.match(/\d+(\.\d+)?/g) || []).slice(0, 3).map(Number);
const near = (a, b, d = 3) => a.length === 3 && b.length === 3 && a.every((v, i) => Math.abs(v - b[i]) <= d);

test('interface in Chromium', async (t) => {
  const { server, page } = await session(t);
  const newPage = (vp, theme) => open(page, server.url, vp || { width: 1200, height: 780 }, theme);

  await t.test('every panel is reached and left by pointer', async () => {
    const p = await newPage();
    await p.click('#bT');
    assert.ok(await visible(p, 'stp'));
    for (const [btn, id] of PANELS) {
      await p.click('#' + btn);
      assert.ok(await visible(p, id), id + ' opens');
      assert.equal(await visible(p, 'stp'), false, 'the settings panel steps aside for ' + id);
      if (id === 'scp') assert.ok(await visible(p, 'scpv'), 'the gear preview comes with the Gear panel');
      await p.click('#' + id + ' .ftr button:text-is("Back")');
      assert.ok(await visible(p, 'stp'), id + ' goes back to the settings panel');
      assert.equal(await visible(p, 'scpv'), false);
    }
    await p.click('#bRG');
    assert.ok(await visible(p, 'col'), 'Return to Game brings the start column back');
    assert.deepEqual(p.errors || [], []);
    await p.context().close();
  });

  await t.test('gear tiles carry 13 by 13 check boxes, the worn one checked, in the classic and a flat look', async () => {
    // Cells of the 13 by 13 drawing of the worn box and of a free one. A box
    // may sit between pixels; its first grey frame pixel is its cell (0, 0).
    const cells = async (p, pts) => {
      const boxes = await p.evaluate(() => ['#scp .tile.worn .cb', '#scp .tile:not(.worn):not(.lock) .cb'].map((q) => {
        const r = document.querySelector(q).getBoundingClientRect();
        return [Math.floor(r.left) - 2, Math.floor(r.top) - 2, r.width, r.height];
      }));
      const out = [];
      for (const [l, tp, w, h] of boxes) {
        assert.deepEqual([w, h], [13, 13], 'one screen pixel per drawing pixel at 1200 by 780');
        const grid = [];
        for (let y = 0; y < 18; y++) for (let x = 0; x < 18; x++) grid.push([l + x, tp + y]);
        const got = await pixels(p, grid);
        const first = got.findIndex((c) => c.every((v) => v === 128));
        const [ox, oy] = first < 0 ? [0, 0] : [first % 18, Math.floor(first / 18)];
        out.push(pts.map(([x, y]) => got[(oy + y) * 18 + ox + x]));
      }
      return out;
    };
    const openGear = async (p) => {
      await p.click('#bT');
      await p.click('#bOut');
      assert.ok(await visible(p, 'scp'));
      assert.equal(await p.evaluate(() => document.querySelectorAll('#scp .tile.worn .cb').length), 1, 'one worn tile, one check');
    };
    const classic = await newPage(undefined, 'classic');
    await openGear(classic);
    // The mark's pixels (3, 7) and (9, 3), the field at (6, 3), the sunken
    // frame's grey at (0, 0) and black at (1, 6).
    const pts = [[3, 7], [9, 3], [6, 3], [0, 0], [1, 6]];
    const [worn, free] = await cells(classic, pts);
    assert.deepEqual(worn, [[0, 0, 0], [0, 0, 0], [255, 255, 255], [128, 128, 128], [0, 0, 0]]);
    assert.deepEqual(free, [[255, 255, 255], [255, 255, 255], [255, 255, 255], [128, 128, 128], [0, 0, 0]]);
    await classic.context().close();

    const flat = await newPage(undefined, 'gnomeg');
    await openGear(flat);
    const mid = await flat.evaluate(() => ['#scp .tile.worn .cb', '#scp .tile:not(.worn):not(.lock) .cb'].map((q) => {
      const r = document.querySelector(q).getBoundingClientRect();
      return [[r.left + 3, r.bottom - 3], [r.right - 3, r.bottom - 3]];
    }));
    const got = await pixels(flat, mid.flat());
    const [fw, ff] = [got.slice(0, 2), got.slice(2)];
    for (const c of fw) assert.ok(near(c, [0x4a, 0x90, 0xd9]), 'the worn box in the accent: ' + c);
    const field = rgb(await flat.evaluate(() => getComputedStyle(document.body).getPropertyValue('--field')
      .replace(/#(..)(..)(..)/, (m, r, g, b) => [r, g, b].map((h) => parseInt(h, 16)).join(','))));
    for (const c of ff) assert.ok(near(c, field), 'a free box in the field colour: ' + c);
    await flat.context().close();
  });

  await t.test('keyboard: Tab and Enter or Space open and leave panels; Escape goes back', async () => {
    const p = await newPage();
    await p.click('#bT');
    const tabTo = async (id) => {
      for (let i = 0; i < 60; i++) {
        if (await p.evaluate((x) => document.activeElement && document.activeElement.id === x, id)) return;
        await p.keyboard.press('Tab');
      }
      throw new Error('Tab never reached ' + id);
    };
    await tabTo('bRS');
    await p.keyboard.press('Enter');
    assert.ok(await visible(p, 'rsp'));
    await tabTo('bFog');
    await p.keyboard.press('Space');
    assert.equal(await p.textContent('#bFog'), 'Fog: On');
    await tabTo('rsb');
    await p.keyboard.press(' ');
    assert.ok(await visible(p, 'stp'));

    // While paused Escape presses the open panel's Back, then resumes.
    await p.click('#bRG');
    await p.click('#go');
    await p.waitForFunction(() => LP());
    await p.keyboard.press('Escape');
    assert.ok(await p.evaluate(() => PAUSED));
    for (const [btn, id] of [['bRS', 'rsp'], ['bTh', 'thp'], ['bAch', 'achp'], ['bOut', 'scp'], ['bCr', 'crp']]) {
      await p.click('#' + btn);
      await p.keyboard.press('Escape');
      assert.ok(await visible(p, 'stp'), 'Escape leaves ' + id + ' like its Back button');
      assert.equal(await visible(p, id), false);
    }
    // Keys typed in the secret box stay there.
    await p.click('#code');
    await p.keyboard.type('plimbert m');
    assert.equal(await p.inputValue('#code'), 'plimbert m');
    await p.fill('#code', ' plimbert ');
    await p.keyboard.press('Enter');
    assert.equal(await p.textContent('#codeM'), 'Unlocked: Kippah!');
    assert.ok(await p.evaluate(() => PAUSED), 'Enter in the box does not resume or start anything');
    await p.click('#bSw');
    await p.keyboard.press('Escape');
    await p.keyboard.press('Escape');
    assert.equal(await p.evaluate(() => PAUSED), false, 'Escape on the settings panel resumes');
    assert.equal(await visible(p, 'ov'), false);
    assert.deepEqual(p.errors || [], []);
    await p.context().close();
  });

  await t.test('a pad: options pauses and restarts; X starts nothing behind a panel', async () => {
    const p = await newPage();
    await p.evaluate(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      window.__pad = { id: 'Test pad', index: 0, connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0] };
      navigator.getGamepads = () => [window.__pad];
    });
    // Held for two frames, released for two: the game polls once a frame.
    const frames = () => p.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const press = async (i) => {
      await p.evaluate((b) => { window.__pad.buttons[b].pressed = true; }, i);
      await frames();
      await p.evaluate((b) => { window.__pad.buttons[b].pressed = false; }, i);
      await frames();
    };
    await p.click('#bT');
    await p.click('#bRS');
    await press(0);
    assert.equal(await p.evaluate(() => LP()), false, 'X behind a panel starts nothing');
    await p.click('#rsb');
    await p.click('#bRG');
    await press(0);
    assert.ok(await p.evaluate(() => LP()), 'X on the start screen starts a run');
    await press(9);
    assert.ok(await p.evaluate(() => PAUSED), 'options pauses');
    await p.evaluate(() => { s.y = 5000; });
    await press(9);
    assert.deepEqual(await p.evaluate(() => [PAUSED, LP(), s.y < 5000]), [false, true, true], 'options restarts');
    await p.context().close();
  });

  await t.test('six looks: faces, borders, radius, ink, font, selected and focus; body classes', async () => {
    const want = {
      classic: { box: [192, 192, 192], bw: '2px', rad: '0px', btn: [192, 192, 192], sel: [255, 226, 122], ink: [0, 0, 0], font: '13px', cls: [] },
      win10: { box: [240, 240, 240], bw: '1px', rad: '0px', btn: [225, 225, 225], sel: [0, 120, 215], ink: [0, 0, 0], font: '12px', cls: ['modern', 'light', 'w10'] },
      win10d: { box: [43, 43, 43], bw: '1px', rad: '0px', btn: [51, 51, 51], sel: [0, 120, 215], ink: [255, 255, 255], font: '12px', cls: ['modern', 'w10', 'w10d'] },
      gnome: { box: [250, 250, 251], bw: '1px', rad: '12px', btn: [235, 235, 235], sel: [53, 132, 228], ink: [50, 50, 50], font: '13px', cls: ['modern', 'light', 'gnome', 'w10'] },
      gnomed: { box: [36, 36, 36], bw: '1px', rad: '12px', btn: [56, 56, 56], sel: [53, 132, 228], ink: [255, 255, 255], font: '13px', cls: ['modern', 'w10', 'gnomed'] },
      gnomeg: { box: [212, 212, 212], bw: '1px', rad: '8px', btn: [195, 195, 195], sel: [74, 144, 217], ink: [46, 52, 54], font: '13px', cls: ['modern', 'light', 'gnomeg', 'w10'] },
    };
    for (const th of THEMES) {
      const p = await newPage(undefined, th);
      await p.click('#bT');
      await p.click('#bTh');
      const got = await p.evaluate(() => {
        const cs = (sel) => getComputedStyle(document.querySelector(sel));
        const box = cs('#thp');
        return {
          box: box.backgroundColor, bw: box.borderTopWidth, rad: box.borderTopLeftRadius,
          btn: cs('#thb').backgroundColor, sel: cs('#thl button.sel').backgroundColor, ink: box.color,
          font: getComputedStyle(document.body).fontSize, cls: [...document.body.classList].filter((c) => c !== 'two'),
          selText: document.querySelector('#thl button.sel').textContent,
        };
      });
      const w = want[th];
      assert.ok(near(rgb(got.box), w.box), th + ' box ' + got.box);
      assert.equal(got.bw, w.bw, th + ' border');
      assert.equal(got.rad, w.rad, th + ' radius');
      assert.ok(near(rgb(got.btn), w.btn), th + ' button ' + got.btn);
      assert.ok(near(rgb(got.sel), w.sel), th + ' selected ' + got.sel);
      assert.ok(near(rgb(got.ink), w.ink), th + ' ink ' + got.ink);
      assert.equal(got.font, w.font, th + ' font size');
      assert.deepEqual(got.cls.sort(), w.cls.slice().sort(), th + ' body classes');
      assert.ok(got.selText.startsWith('\u2713 '), 'the current look is marked');
      await p.focus('#thb');
      await p.keyboard.press('Shift+Tab');
      await p.keyboard.press('Tab');
      const focus = await p.evaluate(() => {
        const cs = getComputedStyle(document.activeElement);
        return [document.activeElement.id, cs.outlineStyle, cs.outlineWidth];
      });
      assert.deepEqual(focus, ['thb', th === 'classic' ? 'dashed' : 'solid', '2px'], th + ' focus');
      await p.context().close();
    }
  });

  await t.test('screens in six looks at two sizes: boxes inside the window with their face; the cog', async () => {
    for (const vp of [{ width: 1200, height: 780 }, { width: 640, height: 480 }]) {
      for (const th of THEMES) {
        const p = await newPage(vp, th);
        const screens = [['start', null, 'dlg'], ['settings', '#bT', 'stp']].concat(PANELS.map(([b, id]) => [id, '#' + b, id]));
        for (const [name, btn, box] of screens) {
          if (btn) {
            // Back to the settings panel, then on to the next screen.
            if (btn !== '#bT') await p.evaluate(() => { closePanels(); showEl('col', false); showSettings(false); });
            await p.click(btn);
          }
          const r = await p.evaluate((id) => {
            const e = document.getElementById(id);
            const b = e.getBoundingClientRect();
            return { left: b.left, top: b.top, right: b.right, bottom: b.bottom, face: getComputedStyle(e).backgroundColor };
          }, box);
          const where = th + ' ' + name + ' ' + vp.width;
          assert.ok(r.left >= 0 && r.top >= 0 && r.right <= vp.width && r.bottom <= vp.height, where + ' inside the window ' + JSON.stringify(r));
          const [px] = await pixels(p, [[r.left + 6, (r.top + r.bottom) / 2]]);
          assert.ok(near(px, rgb(r.face), 4), where + ' face ' + px + ' vs ' + r.face);
        }
        const cog = await p.evaluate(() => {
          const c = document.getElementById('bTc').getBoundingClientRect();
          return { x: c.left, y: c.top, w: c.width, face: getComputedStyle(document.getElementById('bT')).backgroundColor,
            modern: document.body.classList.contains('modern'), light: document.body.classList.contains('light') };
        });
        const cx = cog.x + cog.w / 2;
        const cy = cog.y + cog.w / 2;
        const ring = cog.modern ? [cx + cog.w * 0.25, cy] : [cog.x + (10.5 * cog.w) / 16, cog.y + (7.5 * cog.w) / 16];
        const [hole, rim] = await pixels(p, [[cx, cy], ring]);
        assert.ok(near(hole, rgb(cog.face), 6), th + ' the cog has a hole ' + hole + ' vs ' + cog.face);
        const ink = !cog.modern ? [0, 0, 0] : cog.light ? [43, 43, 43] : [243, 243, 243];
        assert.ok(near(rim, ink, 40), th + ' the cog ring ' + rim);
        await p.context().close();
      }
    }
  });

  await t.test('a dark colour scheme darkens the snow unless the page says light', async () => {
    const p = await newPage();
    await p.emulateMedia({ colorScheme: 'dark' });
    const snow = () => p.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--snow').trim());
    assert.equal(await snow(), '#dbe6f6');
    await p.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
    assert.equal(await snow(), '#f4f8ff');
    await p.emulateMedia({ colorScheme: 'light' });
    await p.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
    assert.equal(await snow(), '#dbe6f6');
    await p.context().close();
  });

  await t.test('the toast keeps 8 px above a message line; the main line 6 px above the pad buttons', async () => {
    const p = await newPage({ width: 900, height: 720 });
    await p.evaluate(() => { say('A message line wide enough to reach across to the pad buttons', 9); unlock('air'); });
    await p.waitForFunction(() => {
      const t = document.getElementById('toast').getBoundingClientRect();
      const m = document.getElementById('msg').getBoundingClientRect();
      return Math.abs(t.bottom - (m.top - 8)) <= 1;
    });
    const gap = await p.evaluate(() => {
      const pad = document.getElementById('pad').getBoundingClientRect();
      const m = document.getElementById('msg').getBoundingClientRect();
      return pad.top - m.bottom;
    });
    assert.ok(Math.abs(gap - 6) <= 1, 'main line ' + gap + ' px above the pad');
    await p.context().close();
  });
});
