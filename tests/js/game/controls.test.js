'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { skiGame } = require('./ski_fixture.js');

// A fake controller: buttons pressed by index, the stick's x axis.
function pad(index, opts = {}) {
  const n = opts.buttons || 17;
  return {
    index, id: opts.id || 'Xbox 360 Controller (STANDARD GAMEPAD)', mapping: opts.mapping == null ? 'standard' : opts.mapping,
    connected: true, axes: [0, 0, 0, 0], buttons: Array.from({ length: n }, () => ({ pressed: false, value: 0 })),
    hold(b, on = true) { this.buttons[b].pressed = on; this.buttons[b].value = on ? 1 : 0; },
  };
}

function padGame(pads, opts = {}) {
  return skiGame(Object.assign({}, opts, {
    before(win) {
      win.navigator.getGamepads = () => pads.list;
    },
  }));
}

test('keys: a notch per press, none on repeat, at most six; Down goes straight', () => {
  const g = skiGame();
  g.press('ArrowLeft');
  g.press('a');
  assert.equal(g.s('dir'), -2);
  g.key('keydown', 'ArrowLeft', { repeat: true });
  assert.equal(g.s('dir'), -2, 'auto-repeat does nothing');
  for (let i = 0; i < 10; i++) g.press('D');
  assert.equal(g.s('dir'), 6);
  g.press('s');
  assert.equal(g.s('dir'), 0);
  g.press('ArrowRight');
  assert.equal(g.s('dir'), 1);
  g.press('ArrowDown');
  assert.equal(g.s('dir'), 0);
});

test('keys with Ctrl, Alt or Meta are left alone', () => {
  const g = skiGame();
  for (const mod of ['ctrlKey', 'altKey', 'metaKey']) {
    const e = g.press('d', { [mod]: true });
    assert.equal(e.defaultPrevented, false);
    g.press(' ', { [mod]: true });
  }
  assert.deepEqual([g.s('dir'), g.s('vz')], [0, 0]);
});

test('arrows and Space never scroll; F toggles fast; M toggles mute', () => {
  const g = skiGame();
  for (const k of ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', ' ']) {
    assert.equal(g.key('keydown', k).defaultPrevented, true, k);
    g.key('keyup', k);
  }
  g.press('f');
  assert.equal(g.s('fast'), true);
  g.frame(g.clock.t + 16);
  assert.equal(g.doc.getElementById('bF').classList.contains('on'), true);
  g.press('F');
  assert.equal(g.s('fast'), false);
  g.press('m');
  assert.deepEqual([g.run('muted'), g.doc.getElementById('bM').textContent], [true, 'Muted (M)']);
  g.press('M');
  assert.deepEqual([g.run('muted'), g.doc.getElementById('bM').textContent], [false, 'Sound on (M)']);
});

test('Space and Enter start from the start screen and after a run, arrows only from the start screen', () => {
  const rows = [
    ['idle', 'ArrowLeft', 'play'], ['idle', ' ', 'play'], ['idle', 'Enter', 'play'],
    ['over', ' ', 'play'], ['over', 'Enter', 'play'], ['over', 'ArrowLeft', 'over'],
    ['crashing', ' ', 'crashing'], ['crashing', 'Enter', 'crashing'],
  ];
  const g = skiGame({ start: false });
  for (const [mode, key, want] of rows) {
    g.run(`s.mode = ${JSON.stringify(mode)}; s.cr = { t: 0, vx: 0, vy: 0, rot: 0, spin: 0, h: 0, vh: 0, parts: [], skis: [], saw: null, wet: false }`);
    g.press(key);
    assert.equal(g.s('mode'), want, mode + ' + ' + JSON.stringify(key));
    // The press that started the run is not its first up press.
    if (want === 'play' && mode !== 'play') assert.deepEqual([g.run('upHeld'), g.s('vz'), g.s('dir')], [false, 0, 0]);
    g.run('endRuns()');
  }
});

test('a focused button: only Space and Enter start, and the button does not click as well', () => {
  const g = skiGame({ start: false });
  let clicks = 0;
  const b = g.doc.getElementById('bSw');
  b.addEventListener('click', () => clicks++);
  b.focus();
  g.press('ArrowLeft', { target: b });
  assert.equal(g.s('mode'), 'idle');
  const down = g.key('keydown', ' ', { target: b });
  g.key('keyup', ' ', { target: b });
  assert.deepEqual([g.s('mode'), down.defaultPrevented, clicks], ['play', true, 0]);
});

test('the Achievements or Gear panel open: keys do not start a run', () => {
  const g = skiGame({ start: false });
  g.run('showEl("achp", true)');
  g.press(' ');
  assert.equal(g.s('mode'), 'idle');
});

test('Escape pauses a run, presses Back on the open panel, and resumes from settings', () => {
  const g = skiGame();
  const esc = () => g.key('keydown', 'Escape');
  assert.equal(esc().defaultPrevented, true);
  assert.equal(g.run('PAUSED'), true);
  // A panel opened from the settings panel, with its Back button.
  const p = g.doc.getElementById('rsp');
  g.run('showEl("stp", false); showEl("rsp", true)');
  esc();
  assert.deepEqual([p.hidden, g.doc.getElementById('stp').hidden, g.run('PAUSED')], [true, false, true]);
  // Keys do nothing else while paused.
  g.press('ArrowLeft');
  assert.equal(g.s('dir'), 0);
  esc();
  assert.deepEqual([g.run('PAUSED'), g.doc.getElementById('ov').hidden], [false, true]);
});

test('in a text field only Enter counts: it starts a run; the welcome field presses Continue', () => {
  const g = skiGame({ start: false });
  const f = g.doc.createElement('input');
  f.type = 'text';
  g.doc.getElementById('dlg2').appendChild(f);
  g.press('ArrowLeft', { target: f });
  g.press(' ', { target: f });
  assert.equal(g.s('mode'), 'idle');
  g.press('Enter', { target: f });
  assert.equal(g.s('mode'), 'play');
  g.press('Enter', { target: f });
  assert.equal(g.s('mode'), 'play', 'not during a run');
});

test('with the Camera worn Space takes a photo and Up hops', () => {
  const g = skiGame();
  const photos = [];
  g.win.takePhoto = () => photos.push(1);
  g.run('SCARF = "camera"; s.y = 500');
  g.press(' ');
  assert.deepEqual([photos.length, g.s('vz')], [1, 0]);
  g.press('ArrowUp');
  assert.equal(g.s('vz'), 64);
});

test('the pointer steers to the notch nearest its direction; a key turn clears it', () => {
  const g = skiGame();
  const [W, H, VF, PIX] = g.run('[W, H, VF, PIX]');
  const c = g.doc.getElementById('c');
  const move = (dx, dy, init = {}) => {
    const e = new g.win.MouseEvent('pointermove', Object.assign({ bubbles: true, clientX: (W / 2 + dx) * PIX, clientY: (H * VF + dy) * PIX }, init));
    c.dispatchEvent(e);
  };
  for (const [dx, dy, want] of [[40, 40, 4], [-30, 90, -2], [0, 100, 0], [5, -20, 6], [-5, -20, -6], [100, 0.0001, 6]]) {
    move(dx, dy);
    g.step();
    assert.equal(g.s('dir'), want, `(${dx}, ${dy})`);
  }
  g.press('ArrowLeft');
  assert.deepEqual([g.s('ptr'), g.s('dir')], [null, 5]);
  g.step();
  assert.equal(g.s('dir'), 5);
  // A touch moving without a button down is no target.
  const touch = new g.win.MouseEvent('pointermove', { bubbles: true, clientX: 10, clientY: 10 });
  Object.defineProperty(touch, 'pointerType', { value: 'touch' });
  c.dispatchEvent(touch);
  assert.equal(g.s('ptr'), null);
});

test('the primary button fires a usable power, any release stops it; blur clears the pad square', () => {
  const g = skiGame();
  g.win.flameOk = () => true;
  const c = g.doc.getElementById('c');
  c.dispatchEvent(new g.win.MouseEvent('pointerdown', { bubbles: true, button: 0, clientX: 30, clientY: 30 }));
  assert.deepEqual(g.run('[firing, lmbDown]'), [true, true]);
  g.win.dispatchEvent(new g.win.MouseEvent('pointerup', { button: 0 }));
  assert.deepEqual(g.run('[firing, lmbDown]'), [false, false]);
  c.dispatchEvent(new g.win.MouseEvent('pointerdown', { bubbles: true, button: 0 }));
  g.win.dispatchEvent(new g.win.Event('pointercancel'));
  assert.equal(g.run('firing'), false);
  g.run('padSq = true; lmbDown = true');
  g.win.dispatchEvent(new g.win.Event('blur'));
  assert.deepEqual(g.run('[padSq, lmbDown]'), [false, false]);
});

test('the stick: a dead zone, then six notches; a resting stick keeps a key turn', () => {
  const pads = { list: [pad(0)] };
  const g = padGame(pads);
  const rows = [[0.19, 0], [0.21, 1], [0.5, 3], [0.86, 5], [0.9, 6], [1, 6], [-0.5, -3], [-0.19, 0]];
  for (const [x, want] of rows) {
    pads.list[0].axes[0] = x;
    g.run('padPoll()');
    assert.equal(g.s('dir'), want, 'x ' + x);
  }
  g.press('ArrowRight');
  g.run('padPoll(); padPoll()');
  assert.equal(g.s('dir'), 1, 'the resting stick leaves the key turn alone');
  pads.list[0].hold(14);
  g.run('padPoll()');
  g.run('padPoll()');
  assert.equal(g.s('dir'), 0, 'd-pad left: one notch per press');
});

test('pad buttons: X hops and climbs, triangle goes fast, square fires; unplugging stops firing', () => {
  const pads = { list: [pad(0)] };
  const g = padGame(pads);
  g.win.flameOk = () => true;
  g.run('s.y = 500');
  const p = pads.list[0];
  p.hold(0);
  g.run('padPoll()');
  p.hold(0, false);
  g.run('padPoll()');
  assert.deepEqual([g.s('vz'), g.s('hops')], [64, 1]);
  p.hold(3);
  g.run('padPoll()');
  assert.equal(g.s('fast'), true);
  p.hold(2);
  g.run('padPoll()');
  assert.deepEqual(g.run('[firing, padSq]'), [true, true]);
  pads.list = [];
  g.run('padPoll()');
  assert.deepEqual(g.run('[firing, PADSLOT[0]]'), [false, null]);
  // The next pad plugged in takes the free slot.
  pads.list = [pad(3)];
  g.run('padPoll()');
  assert.equal(g.run('PADSLOT[0]'), 3);
});

test('pads with fewer than 10 buttons are ignored; a Sony pad without the standard mapping is read as one', () => {
  const pads = { list: [pad(0, { buttons: 8 })] };
  const g = padGame(pads, { start: false });
  pads.list[0].hold(0);
  g.run('padPoll()');
  assert.deepEqual([g.run('PADSLOT[0]'), g.s('mode')], [null, 'idle']);

  const sony = { list: [pad(1, { id: 'Wireless Controller (Vendor: 054c)', mapping: '' })] };
  const h = padGame(sony, { start: false });
  sony.list[0].hold(0);
  h.run('padPoll()');
  assert.equal(h.s('mode'), 'idle', 'button 0 is square on that pad');
  sony.list[0].hold(1);
  h.run('padPoll()');
  assert.equal(h.s('mode'), 'play', 'button 1 is X');
});

test('options pauses a run and restarts it while paused; X starts from the start screen', () => {
  const pads = { list: [pad(0)] };
  const g = padGame(pads, { start: false });
  const p = pads.list[0];
  const tap = (b) => {
    p.hold(b);
    g.run('padPoll()');
    p.hold(b, false);
    g.run('padPoll()');
  };
  tap(0);
  assert.deepEqual([g.s('mode'), g.s('vz')], ['play', 0]);
  g.run('s.y = 900');
  tap(9);
  assert.equal(g.run('PAUSED'), true);
  tap(9);
  assert.deepEqual([g.run('PAUSED'), g.s('mode'), g.s('y')], [false, 'play', 0]);
});

test('two players: pad slot 2 steers player 2 only; his options run with player 1 swapped in', () => {
  const pads = { list: [pad(0), pad(1)] };
  const g = padGame(pads, { store: { 'dozizoza-players': '2' } });
  pads.list[1].axes[0] = 0.5;
  g.run('padPoll()');
  assert.deepEqual(g.run('[PL[0].dir, PL[1].dir, PADSLOT[0], PADSLOT[1]]'), [0, 3, 0, 1]);
  // Player 2's options pause the game: pauseGame runs after the swap.
  const seen = [];
  g.win.pauseGame = () => seen.push(g.run('cp'));
  pads.list[1].hold(9);
  g.run('padPoll()');
  assert.deepEqual(seen, [0]);
  assert.equal(g.run('cp'), 0);
  // The keyboard stays player 1's.
  g.press('ArrowLeft');
  assert.deepEqual(g.run('[PL[0].dir, PL[1].dir]'), [-1, 3]);
  // With one player slot 2 is freed.
  g.run('setPlayers(1); padPoll()');
  assert.equal(g.run('PADSLOT[1]'), null);
});

test('"Controller connected" shows when a pad connects', () => {
  const g = skiGame();
  g.win.dispatchEvent(new g.win.Event('gamepadconnected'));
  assert.deepEqual(g.calls.filter((c) => c[0] === 'say'), [['say', 'Controller connected', 2]]);
});

test('after Continue on the welcome dialog the keys reach the game', () => {
  const g = skiGame({ store: { 'dozizoza-name': null }, start: false });
  assert.equal(g.run('WELCOME_ON'), true);
  const f = g.doc.getElementById('wnm');
  f.value = 'Kim';
  f.focus();
  g.key('keydown', 'Enter', { target: f });
  assert.equal(g.run('WELCOME_ON'), false);
  assert.notEqual(g.doc.activeElement, f, 'the hidden field gave the focus up');
  g.press(' ', { target: g.doc.activeElement || g.doc.body });
  assert.equal(g.s('mode'), 'play');
});
