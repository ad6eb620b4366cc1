#!/usr/bin/env python3
"""Lays out the game's screens: writes the interface objects of assets/scenes/GameScene.json
(the main canvas with the screen manager, the character-selection labels, the popup layer) and
the popup templates. Everything else in the scene is kept as it is. Run it from the repository
top after changing a screen:  python3 tools/content/screens.py

Positions are in reference pixels of the 1080x1920 canvas, y up; anchors and pivots as
fractions of the parent's rectangle from its bottom left."""
import json
import os
import sys

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENE = os.path.join(TOP, "assets", "scenes", "GameScene.json")
TEMPLATES = os.path.join(TOP, "assets", "templates")

# The palette: night sky, neon pink and cyan, gold for coins and rewards.
INK = [0.06, 0.05, 0.14, 1]
PANEL = [0.09, 0.08, 0.2, 0.94]
PINK = [1.0, 0.27, 0.56, 1]
CYAN = [0.2, 0.85, 1.0, 1]
GOLD = [1.0, 0.8, 0.22, 1]
GREEN = [0.24, 0.83, 0.47, 1]
RED = [0.93, 0.3, 0.32, 1]
WHITE = [1, 1, 1, 1]
MUTED = [0.72, 0.74, 0.86, 1]
SHADE = [0, 0, 0, 0.62]


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5), anchor_max=None):
    a = list(anchor)
    return {"anchorMin": a, "anchorMax": list(anchor_max) if anchor_max else a, "pivot": list(pivot),
            "sizeDelta": list(size)}, [pos[0], pos[1], 0]


def el(name, anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5), anchor_max=None,
       comps=(), children=(), active=True, layer="UI"):
    rt, p = rect(anchor, pos, size, pivot, anchor_max)
    o = {"name": name, "layer": layer}
    if not active:
        o["active"] = False
    if p != [0, 0, 0]:
        o["position"] = p
    o["components"] = [dict(type="RectTransform", **rt)] + list(comps)
    if children:
        o["children"] = list(children)
    return o


def stretch(name, comps=(), children=(), active=True):
    return el(name, (0, 0), (0, 0), (0, 0), anchor_max=(1, 1), comps=comps, children=children, active=active)


def text(s, size=56, color=WHITE, align="center", outline=4, **extra):
    t = {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align,
         "verticalAlignment": "middle"}
    if outline:
        t.update(outlineWidth=outline, outlineColor=[0.04, 0.03, 0.1, 0.9])
    t.update(extra)
    return t


def image(sprite="", color=WHITE, radius=0, **extra):
    i = {"type": "Image", "sprite": sprite, "color": color, "cornerRadius": radius}
    i.update(extra)
    return i


def click(target, component, method, argument=None):
    c = {"target": {"ref": target}, "component": component, "method": method}
    if argument is not None:
        c["argument"] = argument
    return c


UI = "Canvas"  # the screen manager's object


def ui_click(method, argument=None):
    return click(UI, "UIManager", method, argument)


def button(calls, sound=True):
    on = list(calls)
    if sound:
        on.append(ui_click("ButtonClickSound"))
    return {"type": "Button", "onClick": on}


def icon_button(name, x, y, sprite, color, calls, size=136, active=True):
    return el(name, (0.5, 0.5), (x, y), (size, size), active=active,
              comps=[image("circle", color), button(calls)],
              children=[el("Icon", size=(size * 0.56, size * 0.56), comps=[image(sprite, WHITE)])])


def pill(name, pos, size, color, label, calls, label_size=56, label_color=WHITE, active=True, anchor=(0.5, 0.5)):
    return el(name, anchor, pos, size, active=active,
              comps=[image("", color, size[1] / 2), button(calls)],
              children=[el("Label", size=size, comps=[text(label, label_size, label_color)])])


def animator(states, transitions=(), clips=()):
    return {"type": "Animator", "states": list(states), "transitions": list(transitions), "clips": list(clips)}


def pulse_clip(state, amount=1.06, period=0.9):
    return {"state": state, "length": period, "loop": True, "ease": "smooth",
            "scale": [[0, [1, 1, 1]], [period / 2, [amount, amount, 1]], [period, [1, 1, 1]]]}


def pop_clip(state, peak=1.25, length=0.25, next_state=""):
    return {"state": state, "length": length, "loop": False, "next": next_state, "ease": "smooth",
            "scale": [[0, [1, 1, 1]], [length * 0.35, [peak, peak, 1]], [length, [1, 1, 1]]]}


def canvas(order, in_screenshots=True):
    # "Expand": the whole 1080x1920 reference area always fits the window, portrait or landscape,
    # wide or narrow; anchored elements move apart on the spare side and never onto each other.
    # A canvas left out of screenshots (popups, dialogs, the death flash) is never in a shared picture.
    c = {"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5,
         "screenMatchMode": "Expand", "sortOrder": order}
    if not in_screenshots:
        c["inScreenshots"] = False
    return c


# ---- The main canvas ----

def death_flash(flash):
    # A canvas of its own, before its rectangle, so that the flash can be left out of a shared picture.
    flash_el = stretch("DeathFlash", comps=[image("", [1, 0.96, 0.9, 0.8]),
                                            animator(["Off", "Flash"], clips=[{"state": "Off", "alpha": [[0, 0]]}, flash])])
    flash_el["components"].insert(0, canvas(1, in_screenshots=False))
    return flash_el


def header():
    return el("Header", (0, 1), (0, 0), (0, 170), pivot=(0.5, 1), anchor_max=(1, 1),
              comps=[image("", [0.04, 0.03, 0.12, 0.55])],
              children=[
                  el("BestIcon", (0, 0.5), (80, 0), (86, 86), comps=[image("cup", WHITE)]),
                  el("BestScore", (0, 0.5), (140, 0), (360, 100), pivot=(0, 0.5),
                     comps=[text("0", 64, GOLD, "left")]),
                  el("CoinIcon", (1, 0.5), (-80, 0), (86, 86), comps=[image("coin", WHITE)]),
                  el("CoinText", (1, 0.5), (-140, 0), (360, 100), pivot=(1, 0.5),
                     comps=[text("0", 64, WHITE, "right")]),
              ])


def title():
    return el("Title", (0.5, 1), (0, -420), (1040, 320), children=[
        el("Name", (0.5, 0.5), (0, 40), (1040, 200),
           comps=[text("LANEBEAT", 168, PINK, outline=10, shadowOffset=[0, -10], shadowColor=[0, 0, 0, 0.45])]),
        el("Tagline", (0.5, 0.5), (0, -110), (1000, 80), comps=[text("RUN TO THE BEAT", 52, CYAN, outline=5)]),
    ])


def score():
    return el("Score", (0.5, 1), (0, -320), (560, 220), active=False,
              comps=[text("0", 190, WHITE, outline=10, shadowOffset=[0, -8]),
                     animator(["Idle", "NewScore"], clips=[pop_clip("NewScore", 1.22, 0.22, "Idle")])])


def new_best():
    # Between the live score and the game-over panel, clear of both.
    return el("NewBestScore", (0.5, 1), (0, -510), (560, 120), active=False,
              comps=[image("", GOLD, 60), animator(["Pulse"], clips=[pulse_clip("Pulse", 1.08, 0.8)])],
              children=[
                  el("StarL", (0, 0.5), (60, 0), (80, 80), comps=[image("star", WHITE)]),
                  el("Label", size=(400, 110), comps=[text("NEW BEST!", 60, INK, outline=0)]),
                  el("StarR", (1, 0.5), (-60, 0), (80, 80), comps=[image("star", WHITE)]),
              ])


def play_area():
    return stretch("PlayBtn", comps=[
        {"type": "PlayArea", "target": {"ref": UI}, "component": "UIManager", "operation": "StartGame"},
        {"type": "Brisko_FirstMenu", "btnPlay": {"ref": "CharacterSelection/UI/TapToPlay"}}])


def game_over_panel():
    return el("GameOverPanel", (0.5, 0.5), (0, 40), (860, 640), active=False,
              comps=[image("", PANEL, 56, outlineWidth=6, outlineColor=PINK)],
              children=[
                  el("Heading", (0.5, 1), (0, -90), (800, 120), comps=[text("GAME OVER", 96, PINK, outline=6)]),
                  el("ScoreCaption", (0.5, 0.5), (0, 130), (600, 60), comps=[text("SCORE", 44, MUTED, outline=0)]),
                  el("GameOverScore", (0.5, 0.5), (0, 20), (600, 140), comps=[text("0", 130, WHITE, outline=6)]),
                  el("BestCaption", (0.5, 0.5), (0, -95), (600, 60), comps=[text("BEST", 44, MUTED, outline=0)]),
                  el("GameOverBest", (0.5, 0.5), (0, -185), (600, 100), comps=[text("0", 88, GOLD, outline=5)]),
                  # The best on the run's song, when it is one of the player's own.
                  el("GameOverSongBest", (0.5, 0.5), (0, -265), (560, 50), active=False,
                     comps=[text("SONG BEST 0", 38, GOLD, outline=0)]),
                  # The day's own best in the song best's place, after a daily run.
                  el("GameOverDailyBest", (0.5, 0.5), (0, -265), (560, 50), active=False,
                     comps=[text("DAILY BEST 0", 38, CYAN, outline=0)]),
                  icon_button("ShareScoreBtn", 360, -250, "icon_share", SHARE_BLUE, [ui_click("OpenShareUI")], 100),
              ])


SHARE_BLUE = [0.3, 0.6, 1.0, 1]


def flat(b):
    """A pill whose dark label on a light fill reads better without the outline."""
    for c in b["children"][0]["components"]:
        if c["type"] == "Text":
            c.pop("outlineWidth", None)
            c.pop("outlineColor", None)
    return b


def share_ui():
    """The share panel of the game-over screen: the death picture, a format switch and the share button."""
    c = UI + "/ShareUI/"
    panel = c + "Panel/"
    controller = {"type": "ShareUIController", "modal": {"ref": panel + "Modal"},
                  "noImageMsg": {"ref": panel + "Container/NoImageMsg"},
                  "staticImage": {"ref": panel + "Container/StaticImage"},
                  "clipPlayer": {"ref": panel + "Container/ClipPlayer"},
                  "noClipMsg": {"ref": panel + "Container/NoClipMsg"},
                  "toolbar": {"ref": panel + "Toolbar"}, "statusbar": {"ref": panel + "Statusbar"},
                  "giphyLogo": {"ref": panel + "GiphyLogo"}}
    return stretch("ShareUI", active=False, comps=[controller], children=[
        stretch("Backdrop", comps=[image("", SHADE, raycastTarget=True), button([ui_click("HideShareUI")])]),
        el("Panel", (0.5, 0.5), (0, 40), (900, 1420),
           comps=[image("", PANEL, 56, raycastTarget=True, outlineWidth=6, outlineColor=SHARE_BLUE)],
           children=[
               el("Heading", (0.5, 1), (0, -85), (840, 110), comps=[text("SHARE YOUR SCORE", 70, SHARE_BLUE, outline=5)]),
               el("Modal", (0.5, 0.5), (0, 0), (10, 10)),
               el("Container", (0.5, 0.5), (0, 90), (540, 960), comps=[image("", INK, 24)], children=[
                   stretch("StaticImage", comps=[image("", WHITE, 0, preserveAspect=True)]),
                   stretch("ClipPlayer", active=False, comps=[image("", [0.02, 0.02, 0.06, 1])]),
                   el("NoImageMsg", size=(500, 80), comps=[text("NO PICTURE OF THIS RUN", 40, MUTED, outline=0)]),
                   el("NoClipMsg", size=(500, 80), comps=[text("NO CLIP OF THIS RUN", 40, MUTED, outline=0)]),
               ]),
               el("GiphyLogo", (0.5, 0), (0, 260), (200, 60), active=False),
               el("Statusbar", (0.5, 0), (0, 260), (800, 60), active=False,
                  children=[el("StatusText", size=(800, 60), comps=[text("", 36, MUTED, outline=0)])]),
               el("Links", (0.5, 0), (0, 255), (840, 100), comps=[{"type": "LayoutRow", "spacing": 210}], children=[
                   flat(pill("StoreBtn", (0, 0), (190, 90), GOLD, "STORE",
                             [click("Services", "BriskoMaster", "OpenStoreURL")], 36, INK)),
                   pill("FacebookBtn", (0, 0), (190, 90), SHARE_BLUE, "FACEBOOK", [ui_click("OpenFacebookPage")], 36),
                   flat(pill("TwitterBtn", (0, 0), (190, 90), CYAN, "TWITTER", [ui_click("OpenTwitterPage")], 36, INK)),
                   pill("MailBtn", (0, 0), (190, 90), PINK, "MAIL US", [ui_click("ContactUs")], 36),
               ]),
               el("Toolbar", (0.5, 0), (0, 120), (840, 140), comps=[{"type": "LayoutRow", "spacing": 280}], children=[
                   pill("FormatBtn", (0, 0), (250, 120), [0.36, 0.34, 0.62, 1], "FORMAT",
                        [click(c[:-1], "ShareUIController", "SwitchFormat")], 46),
                   flat(pill("ShareNowBtn", (0, 0), (250, 120), GREEN, "SHARE",
                             [click(c[:-1], "ShareUIController", "Share")], 46, INK)),
                   pill("CloseShareBtn", (0, 0), (250, 120), RED, "CLOSE", [ui_click("HideShareUI")], 46),
               ]),
           ]),
    ])


def restart():
    b = pill("RestartBtn", (0, -395), (600, 170), GREEN, "RESTART", [ui_click("RestartGame")], 68, active=False)
    b["children"][0]["position"] = [40, 0, 0]
    b["children"].insert(0, el("Icon", (0, 0.5), (90, 0), (96, 96), comps=[image("icon_restart", WHITE)]))
    b["components"].append(animator(["Pulse"], clips=[pulse_clip("Pulse", 1.05, 1.0)]))
    return b


def watch_ad():
    # Beside RESTART on the game-over screen: a rewarded video for coins, shown when one is ready.
    return el("WatchAdBtn", (0.5, 0.5), (415, -395), (170, 170), active=False,
              comps=[image("", [0.55, 0.3, 0.95, 1], 85.0, outlineWidth=6, outlineColor=GOLD),
                     button([ui_click("WatchRewardedAd")])],
              children=[el("Icon", (0.5, 0.5), (0, 14), (84, 84), comps=[image("icon_video", WHITE)]),
                        el("Label", (0.5, 0.5), (0, -48), (160, 50), comps=[text("+50", 40, GOLD)])])


def pause_button():
    # Under the header's best score, clear of the live score in the middle.
    return el("PauseBtn", (0, 1), (100, -260), (120, 120), active=False,
              comps=[image("circle", [0.36, 0.34, 0.62, 1]), button([click(UI, "PauseController", "Pause")])],
              children=[el("Icon", size=(66, 66), comps=[image("icon_pause", WHITE)])])


def countdown():
    return el("Countdown", (0.5, 0.5), (0, 120), (600, 400), active=False,
              comps=[text("3", 300, WHITE, outline=12, shadowOffset=[0, -10])])


def daily_reward():
    return el("DailyRewardBtn", (0.5, 0), (0, 330), (780, 130), active=False,
              comps=[image("", GOLD, 65), button([ui_click("GrabDailyReward")]),
                     # From any state: the trigger set every frame is taken at once, never left
                     # pending to undo the next change of state.
                     animator(["Idle", "Pulse"],
                              transitions=[{"from": "Any", "trigger": "activate", "to": "Pulse"},
                                           {"from": "Any", "trigger": "deactivate", "to": "Idle"}],
                              clips=[{"state": "Idle", "length": 0.1, "scale": [[0, [1, 1, 1]]]},
                                     pulse_clip("Pulse", 1.07, 0.8)]),
                     {"type": "DailyRewardButtonLook", "readyColor": GOLD, "waitColor": [0.5, 0.5, 0.58, 1]}],
              children=[
                  el("Gift", (0, 0.5), (80, 6), (112, 112), comps=[image("gift", WHITE)]),
                  el("Caption", (0.5, 0.5), (40, 0), (620, 110), comps=[text("GRAB YOUR REWARD!", 46, INK, outline=0)]),
              ])


def daily_run():
    # Under the title, apart from the reward's gift button: the day's course on the chosen song.
    return flat(pill("DailyRunBtn", (0, -660), (440, 110), CYAN, "DAILY RUN", [click(UI, "DailyRunController", "StartDailyRun")],
                     52, INK, active=False, anchor=(0.5, 1)))


def menu_row():
    y = 0
    return el("MenuButtons", (0.5, 0), (0, 150), (1000, 150), active=False,
              comps=[{"type": "LayoutRow", "spacing": 165}], children=[
        icon_button("SettingsBtn", -400, y, "icon_settings", [0.36, 0.34, 0.62, 1], [ui_click("ShowSettingsUI")]),
        icon_button("SongsBtn", -240, y, "icon_music_on", CYAN,
                    [click("Popups", "PopupManager", "OpenSongsMenu")]),
        icon_button("LeaderboardBtn", -80, y, "icon_leaderboard", [0.98, 0.6, 0.2, 1],
                    [ui_click("OnClickLeaderboard")]),
        icon_button("ShareBtn", 80, y, "icon_share", [0.3, 0.6, 1.0, 1], [ui_click("OnClickShare")]),
        icon_button("RateBtn", 240, y, "icon_rate", PINK, [ui_click("OnClickRateUs")]),
        icon_button("MoreBtn", 400, y, "icon_more", GREEN, [ui_click("OnClickMoreGames")]),
    ])


def switch_row(label, y, on_name, off_name, on_sprite, off_sprite, toggle):
    return [
        el(label.title() + "Label", (0.5, 0.5), (-150, y), (360, 100), comps=[text(label, 60, WHITE, "left")]),
        icon_button(on_name, 220, y, on_sprite, GREEN, [ui_click(toggle)], 150),
        icon_button(off_name, 220, y, off_sprite, RED, [ui_click(toggle)], 150, active=False),
    ]


def settings():
    return stretch("SettingsUI", active=False, children=[
        stretch("Backdrop", comps=[image("", SHADE, raycastTarget=True), button([ui_click("HideSettingsUI")])]),
        el("Panel", (0.5, 0.5), (0, 0), (840, 860),
           comps=[image("", PANEL, 56, raycastTarget=True, outlineWidth=6, outlineColor=CYAN)],
           children=[
               el("Heading", (0.5, 1), (0, -100), (560, 120), comps=[text("SETTINGS", 84, CYAN, outline=6)]),
               *switch_row("SOUND", 60, "SoundOnBtn", "SoundOffBtn", "icon_sound_on", "icon_sound_off", "ToggleSound"),
               *switch_row("MUSIC", -140, "MusicOnBtn", "MusicOffBtn", "icon_music_on", "icon_music_off",
                           "ToggleMusic"),
               el("FlashingLabel", (0.5, 0.5), (-150, -320), (360, 100), comps=[text("FEWER FLASHES", 52, WHITE, "left")]),
               el("FlashingBtn", (0.5, 0.5), (220, -320), (220, 110),
                  comps=[image("", [0.42, 0.42, 0.5, 1], 55),
                         button([click(UI + "/SettingsUI/Panel/FlashingBtn", "ReducedFlashingSwitch", "Toggle")]),
                         {"type": "ReducedFlashingSwitch", "onColor": GREEN, "offColor": [0.42, 0.42, 0.5, 1]}],
                  children=[el("Label", size=(220, 110), comps=[text("OFF", 52)])]),
               icon_button("CloseBtn", 360, 300, "icon_close", RED, [ui_click("HideSettingsUI")], 110),
           ]),
    ])


def reward_screen():
    base = UI + "/RewardUI"
    return stretch("RewardUI", active=False, comps=[
        {"type": "RewardUIController", "animatedGiftBox": {"ref": base + "/GiftBox"},
         "congratsText": {"ref": base + "/Congrats"}, "sunburst": {"ref": base + "/Sunburst"},
         "reward": {"ref": base + "/Reward"}, "rewardText": {"ref": base + "/Reward/Amount"},
         "closeHint": {"ref": base + "/Hint"}}],
        children=[
        stretch("Backdrop", comps=[image("", [0.02, 0.01, 0.08, 0.84], raycastTarget=True),
                                   button([ui_click("HideRewardUI")])]),
        el("Sunburst", (0.5, 0.5), (0, 80), (1150, 1150), active=False,
           comps=[image("sunburst", [1.0, 0.85, 0.35, 0.75]), {"type": "CircleSpin", "speed": 0.6}]),
        el("GiftBox", (0.5, 0.5), (0, 80), (380, 380), comps=[image("gift", WHITE)]),
        el("Reward", (0.5, 0.5), (0, 80), (560, 200), active=False,
           comps=[animator(["Idle", "Pop"], [{"from": "Any", "trigger": "Reward", "to": "Pop"}],
                           [pop_clip("Pop", 1.3, 0.4, "Idle")])],
           children=[
               el("Coin", (0.5, 0.5), (-150, 0), (150, 150), comps=[image("coin", WHITE)]),
               el("Amount", (0.5, 0.5), (-60, 0), (300, 180), pivot=(0, 0.5),
                  comps=[text("0", 150, GOLD, "left", outline=8)]),
           ]),
        el("Congrats", (0.5, 0.5), (0, 560), (1000, 130), active=False,
           comps=[text("CONGRATULATIONS!", 84, GOLD, outline=8)]),
        # Between the reward and the carousel's labels, clear of the daily button's countdown; shown once
        # a tap closes the screen.
        el("Hint", (0.5, 0.5), (0, -190), (900, 80), active=False, comps=[text("TAP TO CLOSE", 44, MUTED, outline=0)]),
    ])


def run_feedback(children):
    """The run's feedback layer: the "+N" over the score, the coin counter's pop, the first-run
    hint and the death flash, with the RunFeedback component that plays them."""
    c = UI + "/"
    for h in children:
        if h["name"] == "Header":
            for part in h["children"]:
                if part["name"] in ("CoinText", "CoinIcon"):
                    part["components"].append(animator(["Idle", "Pop"], clips=[pop_clip("Pop", 1.45, 0.3, "Idle")]))
    rise = {"state": "Pop", "length": 0.7, "next": "Hidden", "ease": "smooth",
            "position": [[0, [0, -20, 0]], [0.7, [0, 110, 0]]], "alpha": [[0, 1], [0.45, 1], [0.7, 0]],
            "scale": [[0, [0.7, 0.7, 1]], [0.12, [1.2, 1.2, 1]], [0.25, [1, 1, 1]]]}
    flash = {"state": "Flash", "length": 0.4, "next": "Off", "alpha": [[0, 1], [0.4, 0]]}
    layer = [
        el("ScorePop", (0.5, 1), (300, -300), (320, 140),
           comps=[text("+1", 96, GOLD, outline=8),
                  animator(["Hidden", "Pop"], clips=[{"state": "Hidden", "alpha": [[0, 0]]}, rise])]),
        el("JumpHint", (0.5, 0), (0, 330), (900, 130), active=False,
           comps=[text("Hold to jump", 80, WHITE, outline=8),
                  animator(["Pulse"], clips=[pulse_clip("Pulse", 1.08, 1.0)])]),
        death_flash(flash),
    ]
    feedback = {"type": "RunFeedback", "scorePop": {"ref": c + "ScorePop"},
                "coinCounter": {"ref": c + "Header/CoinText"}, "coinIcon": {"ref": c + "Header/CoinIcon"},
                "deathFlash": {"ref": c + "DeathFlash"}, "jumpHint": {"ref": c + "JumpHint"}}
    return feedback, layer


def main_canvas():
    c = UI + "/"
    manager = {"type": "UIManager",
               "mainCanvas": {"ref": UI}, "GameoverUI": {"ref": c + "GameOverPanel"},
               "characterSelectionUI": {"ref": "CharacterSelection"},
               "header": {"ref": c + "Header"}, "title": {"ref": c + "Title"},
               "score": {"ref": c + "Score"}, "bestScore": {"ref": c + "Header/BestScore"},
               "gameover_score": {"ref": c + "GameOverPanel/GameOverScore"},
               "gameover_bestScore": {"ref": c + "GameOverPanel/GameOverBest"},
               "gameover_songBest": {"ref": c + "GameOverPanel/GameOverSongBest"},
               "coinText": {"ref": c + "Header/CoinText"}, "newBestScore": {"ref": c + "NewBestScore"},
               "playBtn": {"ref": c + "PlayBtn"}, "restartBtn": {"ref": c + "RestartBtn"},
               "menuButtons": {"ref": c + "MenuButtons"}, "dailyRewardBtn": {"ref": c + "DailyRewardBtn"},
               "dailyRewardBtnText": {"ref": c + "DailyRewardBtn/Caption"}, "rewardUI": {"ref": c + "RewardUI"},
               "settingsUI": {"ref": c + "SettingsUI"},
               "soundOnBtn": {"ref": c + "SettingsUI/Panel/SoundOnBtn"},
               "soundOffBtn": {"ref": c + "SettingsUI/Panel/SoundOffBtn"},
               "musicOnBtn": {"ref": c + "SettingsUI/Panel/MusicOnBtn"},
               "musicOffBtn": {"ref": c + "SettingsUI/Panel/MusicOffBtn"},
               "leaderboardBtn": {"ref": c + "MenuButtons/LeaderboardBtn"},
               "shareBtn": {"ref": c + "MenuButtons/ShareBtn"}, "shareUI": {"ref": c + "ShareUI"},
               "shareUIController": {"ref": c + "ShareUI"},
               "shareScoreBtn": {"ref": c + "GameOverPanel/ShareScoreBtn"},
               "watchRewardedAdBtn": {"ref": c + "WatchAdBtn"}}
    children = [play_area(), header(), title(), score(), game_over_panel(), new_best(), restart(),
                watch_ad(), daily_reward(), daily_run(), menu_row(), pause_button(), countdown(), settings(), reward_screen(),
                share_ui()]
    feedback, layer = run_feedback(children)
    return {"name": UI, "layer": "UI",
            "components": [canvas(0), manager,
                           {"type": "PauseController", "pauseButton": {"ref": c + "PauseBtn"},
                            "countdownText": {"ref": c + "Countdown"}, "countdownSeconds": 3}, feedback,
                           {"type": "DailyRunController", "dailyRunBtn": {"ref": c + "DailyRunBtn"},
                            "gameoverDailyBest": {"ref": c + "GameOverPanel/GameOverDailyBest"},
                            "gameoverSongBest": {"ref": c + "GameOverPanel/GameOverSongBest"}}],
            "children": children + layer}


# ---- The character selection's labels (drawn over the carousel camera's picture) ----

def carousel_labels():
    def hint(name, s, color=WHITE, active=True):
        # Narrow enough that the play hint's pulse (up to 1.2x) stays inside the screen.
        return el(name, (0.5, 0), (0, 500), (800, 90), active=active, comps=[text(s, 60, color, outline=6)])

    def state_pill(name, label, color, active):
        return el(name, (0.5, 0), (0, 640), (500, 120), active=active,
                  comps=[image("", color, 60)], children=[el("Label", size=(500, 120), comps=[text(label, 54)])])

    return {"name": "UI", "layer": "UI",
            "components": [canvas(-1)],
            "children": [
                el("TotalCoins", (1, 1), (-60, -225), (400, 70), pivot=(1, 0.5), active=False,
                   comps=[text("0", 44, GOLD, "right")]),
                el("Price", (0.5, 0), (0, 790), (360, 110), active=False, comps=[image("", [0, 0, 0, 0.45], 55)]),
                el("PriceText", (0.5, 0), (10, 790), (220, 100), pivot=(1, 0.5), active=False,
                   comps=[text("0", 68, GOLD, "right")]),
                el("PriceImg", (0.5, 0), (70, 790), (86, 86), active=False, comps=[image("coin", WHITE)]),
                state_pill("SelectButton", "SELECTED", GREEN, True),
                state_pill("UnlockButton", "UNLOCK", [0.95, 0.62, 0.12, 1], False),
                state_pill("LockButton", "LOCKED", [0.42, 0.42, 0.5, 1], False),
                hint("TapToPlay", "TAP TO PLAY"),
                hint("TapToUnlock", "TAP TO UNLOCK", GOLD, False),
                hint("NotEnoughCoins", "NOT ENOUGH COINS", [1, 0.45, 0.45, 1], False),
                el("LockImage", (0.5, 0.5), (0, 60), (220, 220), active=False,
                   comps=[image("icon_lock", [1, 1, 1, 0.92])]),
            ]}


# ---- Popups ----

def popup(name, panel_size, children, extra=(), accent=PINK, close=None, unscaled=False):
    close = close or click(name, "Popup", "Close")

    def clip(c):
        if unscaled:
            c["unscaled"] = True
        return c

    return {"name": name, "layer": "UI",
            "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                            "sizeDelta": [0, 0]},
                           # No rootOfPopup: a popup without one removes its own object.
                           {"type": "Popup", "destroyTime": 0.5, "unscaledTime": unscaled},
                           animator(["Idle", "Open", "Close"], clips=[
                               clip({"state": "Open", "length": 0.32, "ease": "smooth",
                                     "scale": [[0, [0, 0, 0]], [0.22, [1.08, 1.08, 1]], [0.32, [1, 1, 1]]]}),
                               clip({"state": "Close", "length": 0.25, "ease": "smooth",
                                     "scale": [[0, [1, 1, 1]], [0.25, [0, 0, 0]]]})]), *extra],
            "children": [
                stretch("Backdrop", comps=[image("", SHADE, raycastTarget=True),
                                           button([close], sound=False)]),
                el("Panel", (0.5, 0.5), (0, 0), panel_size,
                   comps=[image("", PANEL, 56, raycastTarget=True, outlineWidth=6, outlineColor=accent)],
                   children=list(children) + [
                       el("CloseBtn", (1, 1), (-70, -70), (100, 100),
                          comps=[image("circle", RED), button([close], sound=False)],
                          children=[el("Icon", size=(56, 56), comps=[image("icon_close", WHITE)])])]),
            ]}


def popup_pill(name, pos, size, color, label, calls):
    return el(name, (0.5, 0.5), pos, size, comps=[image("", color, size[1] / 2), {"type": "Button", "onClick": calls}],
              children=[el("Label", size=size, comps=[text(label, 54)])])


def rate_us():
    name = "PopupRateUs"
    stars = [el("Star%d" % i, (0.5, 0.5), (-240 + 120 * i, 40), (104, 104), comps=[image("star", WHITE)])
             for i in range(5)]
    return popup(name, (860, 760), [
        el("Heading", (0.5, 1), (-10, -120), (600, 90), comps=[text("ENJOYING LANEBEAT?", 52, PINK, outline=6)]),
        el("Body", (0.5, 1), (0, -220), (760, 100), comps=[text("A rating helps us a lot!", 46, MUTED, outline=0)]),
        *stars,
        popup_pill("RateNow", (0, -150), (520, 130), PINK, "RATE NOW",
                   [click(name, "RateUsManager", "OnClickRatenow"), click(name, "Popup", "Close")]),
        popup_pill("Later", (0, -290), (360, 100), [0.3, 0.3, 0.42, 1], "LATER", [click(name, "Popup", "Close")]),
    ], extra=[{"type": "RateUsManager"}])


SONGS = ["NEON RUN", "SUNSET LANES", "PULSE DRIVE"]
# Coins that unlock each song; the first is free and unlocked on a first start.
SONG_PRICES = [0, 250, 500]


# Rows of the player's own songs on one page of the song list.
IMPORTED_ROWS = 3


def song_rows(name):
    rows = []
    for i, song in enumerate(SONGS):
        path = "%s/Panel/Song%d" % (name, i)
        y = 500 - 180 * i
        rows.append(el("Song%d" % i, (0.5, 0.5), (0, y), (760, 160),
                       comps=[image("", [1, 1, 1, 0.06], 40),
                              {"type": "MusicItem", "musicID": i, "price": SONG_PRICES[i],
                               "SelectButton": {"ref": path + "/Choose"},
                               "UnlockButton": {"ref": path + "/Unlock"},
                               "notEnoughCoins": {"ref": path + "/NotEnoughCoins"}}],
                       children=[
                           el("Preview", (0, 0.5), (80, 0), (110, 110),
                              comps=[image("circle", CYAN), {"type": "Button", "onClick": [
                                  click(path, "MusicItem", "OnClickPreview")]}],
                              children=[el("Icon", size=(60, 60), comps=[image("icon_play", WHITE)])]),
                           el("Title", (0, 0.5), (160, 16), (330, 70), pivot=(0, 0.5),
                              comps=[text(song, 46, WHITE, "left", outline=0)]),
                           el("NotEnoughCoins", (0, 0.5), (160, -38), (330, 44), pivot=(0, 0.5), active=False,
                              comps=[text("NOT ENOUGH COINS", 30, [1, 0.45, 0.45, 1], "left", outline=0)]),
                           el("Choose", (1, 0.5), (-140, 0), (240, 100),
                              comps=[image("", GREEN, 50), {"type": "Button", "onClick": [
                                  click(path, "MusicItem", "OnClickChoose")]}],
                              children=[el("Label", size=(240, 100), comps=[text("CHOOSE", 42)])]),
                           el("Unlock", (1, 0.5), (-140, 0), (240, 100), active=False,
                              comps=[image("", GOLD, 50), {"type": "Button", "onClick": [
                                  click(path, "MusicItem", "OnClickUnlock")]}],
                              children=[
                                  el("Icon", (0, 0.5), (42, 0), (52, 52), comps=[image("icon_lock", INK)]),
                                  el("Price", (0.5, 0.5), (4, 0), (110, 90),
                                     comps=[text(str(SONG_PRICES[i]), 42, INK, outline=0)]),
                                  el("Coin", (1, 0.5), (-40, 0), (52, 52), comps=[image("coin", WHITE)])]),
                       ]))
    return rows


def imported_rows(name):
    """The player's own songs: a page of rows, each with its state, best score and buttons."""
    mine = "%s/Panel/Mine" % name
    rows = []
    for i in range(IMPORTED_ROWS):
        path = "%s/Row%d" % (mine, i)
        body = path + "/Body"
        rows.append(el("Row%d" % i, (0.5, 0.5), (0, -90 - 170 * i), (760, 150),
                       comps=[{"type": "ImportedSongItem", "slot": i, "list": {"ref": mine},
                               "body": {"ref": body}, "title": {"ref": body + "/Title"},
                               "status": {"ref": body + "/Status"}, "best": {"ref": body + "/Best"},
                               "chooseButton": {"ref": body + "/Choose"}, "previewButton": {"ref": body + "/Preview"}}],
                       children=[el("Body", size=(760, 150), comps=[image("", [1, 1, 1, 0.06], 40)], children=[
                           el("Preview", (0, 0.5), (70, 0), (96, 96),
                              comps=[image("circle", CYAN), {"type": "Button", "onClick": [
                                  click(path, "ImportedSongItem", "OnClickPreview")]}],
                              children=[el("Icon", size=(52, 52), comps=[image("icon_play", WHITE)])]),
                           el("Title", (0, 0.5), (136, 36), (340, 56), pivot=(0, 0.5),
                              comps=[text("", 38, WHITE, "left", outline=0)]),
                           el("Status", (0, 0.5), (136, -10), (340, 40), pivot=(0, 0.5),
                              comps=[text("", 28, MUTED, "left", outline=0)]),
                           el("Best", (0, 0.5), (136, -48), (340, 36), pivot=(0, 0.5),
                              comps=[text("", 28, GOLD, "left", outline=0)]),
                           el("Choose", (1, 0.5), (-180, 0), (200, 90), active=False,
                              comps=[image("", GREEN, 45), {"type": "Button", "onClick": [
                                  click(path, "ImportedSongItem", "OnClickChoose")]}],
                              children=[el("Label", size=(200, 90), comps=[text("CHOOSE", 36)])]),
                           el("Remove", (1, 0.5), (-42, 0), (60, 60),
                              comps=[image("circle", RED), {"type": "Button", "onClick": [
                                  click(path, "ImportedSongItem", "OnClickRemove")]}],
                              children=[el("Icon", size=(32, 32), comps=[image("icon_close", WHITE)])]),
                       ])]))
    return el("Mine", (0.5, 0.5), (0, 0), (760, 10),
              comps=[{"type": "ImportedSongList", "rows": IMPORTED_ROWS, "moreButton": {"ref": mine + "/More"},
                      "emptyHint": {"ref": mine + "/Empty"}}],
              children=[
                  el("Heading", (0.5, 0.5), (0, 20), (600, 60), comps=[text("YOUR SONGS", 44, CYAN, outline=0)]),
                  el("Empty", (0.5, 0.5), (0, -90), (700, 100),
                     comps=[text("DROP SONGS ON THE WINDOW\nOR ADD THEM TO YOUR MUSIC FOLDER", 30, MUTED, outline=0)]),
                  *rows,
                  el("More", (0.5, 0.5), (0, -600), (220, 76), active=False,
                     comps=[image("", [0.3, 0.3, 0.42, 1], 38), {"type": "Button", "onClick": [
                         click(mine, "ImportedSongList", "OnClickMore")]}],
                     children=[el("Label", size=(220, 76), comps=[text("MORE", 36)])]),
              ])


def songs():
    name = "PopupSongs"
    return popup(name, (880, 1460), [
        el("Heading", (0.5, 1), (0, -90), (600, 110), comps=[text("SONGS", 84, CYAN, outline=6)]),
        *song_rows(name), imported_rows(name)], accent=CYAN)


def game_over_popup():
    name = "PopupGameOver"
    p = name + "/Panel/"
    return popup(name, (860, 860), [
        el("Heading", (0.5, 1), (0, -100), (760, 120), comps=[text("GAME OVER", 90, PINK, outline=6)]),
        el("Score", (0.5, 0.5), (0, 170), (700, 100), comps=[text("Score: 0", 64)]),
        el("Best", (0.5, 0.5), (0, 60), (700, 90), comps=[text("Best: 0", 56, GOLD)]),
        popup_pill("Replay", (0, -120), (520, 130), GREEN, "REPLAY", [click(name, "Brisko_GameOverPanel", "OnClickReplay")]),
        popup_pill("Leaderboard", (-140, -290), (250, 110), [0.98, 0.6, 0.2, 1], "RANKS",
                   [click(name, "Brisko_GameOverPanel", "OnClickLeaderboard")]),
        popup_pill("Rate", (140, -290), (250, 110), PINK, "RATE", [click(name, "Brisko_GameOverPanel", "onClickRateUs")]),
    ], extra=[{"type": "Brisko_GameOverPanel", "BestScoreLabel": {"ref": p + "Best"}, "ScoreLabel": {"ref": p + "Score"}}])


def pause_popup():
    # Shown while game time stands still: its animations and its removal run on real time. Every
    # way out of it that is not restart or home resumes the run.
    name = "PopupPause"
    resume = click(name, "PausePopup", "Resume")
    return popup(name, (760, 760), [
        el("Heading", (0.5, 1), (0, -110), (480, 120), comps=[text("PAUSED", 90, CYAN, outline=6)]),
        popup_pill("Resume", (0, 60), (480, 130), GREEN, "RESUME", [resume]),
        popup_pill("Restart", (0, -110), (480, 120), [0.3, 0.6, 1.0, 1], "RESTART",
                   [click(name, "PausePopup", "Restart")]),
        popup_pill("Home", (0, -270), (480, 120), [0.3, 0.3, 0.42, 1], "HOME", [click(name, "PausePopup", "Home")]),
    ], extra=[{"type": "PausePopup"}], accent=CYAN, close=resume, unscaled=True)


def quit_popup():
    name = "PopupQuit"
    return popup(name, (760, 600), [
        el("Heading", (0.5, 1), (0, -170), (640, 90), comps=[text("QUIT LANEBEAT?", 64, PINK, outline=6)]),
        popup_pill("Yes", (-150, -90), (250, 120), RED, "YES", [click(name, "QuitPopup", "Quit")]),
        popup_pill("No", (150, -90), (250, 120), GREEN, "NO", [click(name, "Popup", "Close")]),
    ], extra=[{"type": "QuitPopup"}])


def popup_layer():
    return {"name": "Popups", "layer": "UI",
            "components": [canvas(10, in_screenshots=False),
                           {"type": "PopupManager", "RateUsTemplate": {"template": "popup_rateus"},
                            "SongsTemplate": {"template": "popup_songs"},
                            "GameOverTemplate": {"template": "popup_gameover"},
                            "GamePauseTemplate": {"template": "popup_pause"},
                            "QuitTemplate": {"template": "popup_quit"}}]}


# ---- The ranking screen ----
# Spawned by the leaderboard client as a scene root of its own, so it carries its own canvas.
# The screen component sits one level down: closing removes its parent, the whole copy.

RANKING_ROWS = 10
AVATARS = ["avatar%d" % i for i in range(8)]


def ranking_row(name, path, y, you=False):
    fill = [1.0, 0.27, 0.56, 0.28] if you else [1, 1, 1, 0.06]
    return el(name, (0.5, 0.5), (0, y), (860, 104),
              comps=[image("", fill, 36),
                     {"type": "RankingItem", "pname": {"ref": path + "/Name"}, "avatarImage": {"ref": path + "/Avatar"},
                      "avatarSprites": AVATARS, "ScoreTxt": {"ref": path + "/Score"},
                      "firstPlaceSprite": "cup", "secondPlaceSprite": "cup_silver", "thirdPlaceSprite": "cup_bronze",
                      "NormalSprite": "badge", "RankText": {"ref": path + "/Rank"}, "cupImage": {"ref": path + "/Cup"},
                      "You": you}],
              children=[
                  el("Cup", (0, 0.5), (70, 0), (88, 88), comps=[image("badge")]),
                  el("Rank", (0, 0.5), (70, 0), (88, 88), comps=[text("", 40, outline=3)]),
                  el("Avatar", (0, 0.5), (176, 0), (84, 84), comps=[image(AVATARS[0])]),
                  el("Name", (0, 0.5), (240, 0), (400, 90), pivot=(0, 0.5),
                     comps=[text("", 42, WHITE, "left", outline=0)]),
                  el("Score", (1, 0.5), (-40, 0), (220, 90), pivot=(1, 0.5),
                     comps=[text("0", 44, GOLD, "right", outline=0)]),
              ])


def ranking_screen():
    root = "PopupRanking"
    screen = root + "/Screen"
    panel = screen + "/Panel"
    close = click(screen, "RankingManager", "OnClickClose")
    rows = [ranking_row("Row%d" % i, panel + "/List/Content/Row%d" % i, 522 - 116 * i) for i in range(RANKING_ROWS)]
    manager = {"type": "RankingManager", "me": {"ref": panel + "/Me"}, "content": {"ref": panel + "/List/Content"},
               "LoadingImage": {"ref": panel + "/Loading"}, "TransformView": {"ref": panel + "/List"},
               "NoAnswerView": {"ref": panel + "/NoAnswer"}, "PlayerNameText": {"ref": panel + "/PlayerName"}}
    return {"name": root, "layer": "UI", "components": [canvas(20)], "children": [
        stretch("Screen", comps=[manager], children=[
            stretch("Backdrop", comps=[image("", SHADE, raycastTarget=True)]),
            el("Panel", (0.5, 0.5), (0, 0), (960, 1760),
               comps=[image("", PANEL, 56, raycastTarget=True, outlineWidth=6, outlineColor=GOLD)],
               children=[
                   el("Heading", (0.5, 1), (0, -90), (700, 110), comps=[text("RANKING", 84, GOLD, outline=6)]),
                   el("PlayerName", (0.5, 1), (-80, -175), (640, 60), comps=[text("", 40, MUTED, outline=0)]),
                   popup_pill("EditNameBtn", (350, 695), (170, 80), CYAN, "EDIT",
                              [click(screen, "RankingManager", "OnClickEditName")]),
                   el("Loading", (0.5, 0.5), (0, 60), (180, 180),
                      comps=[image("icon_restart", CYAN), {"type": "LoadingLeaderboardCS"}]),
                   el("List", (0.5, 0.5), (0, 40), (880, 1160), active=False,
                      children=[stretch("Content", children=rows)]),
                   el("NoAnswer", (0.5, 0.5), (0, 60), (820, 460), active=False, children=[
                       el("Message", (0.5, 1), (0, -60), (820, 90),
                          comps=[text("NO ANSWER FROM THE LEADERBOARD", 46, PINK, outline=4)]),
                       el("Body", (0.5, 1), (0, -150), (820, 70),
                          comps=[text("Check the connection and try again.", 38, MUTED, outline=0)]),
                       popup_pill("RetryBtn", (0, -120), (400, 120), CYAN, "RETRY",
                                  [click(screen, "RankingManager", "OnClickRetry")]),
                   ]),
                   ranking_row("Me", panel + "/Me", -680, you=True),
                   el("CloseBtn", (1, 1), (-70, -70), (100, 100),
                      comps=[image("circle", RED), button([close], sound=False)],
                      children=[el("Icon", size=(56, 56), comps=[image("icon_close", WHITE)])]),
               ]),
        ]),
    ]}


def wire_ranking(objects):
    """Points the leaderboard client at the ranking screen; its other settings stay as they are."""
    for o in objects:
        for c in o.get("components", []):
            if c.get("type") == "LeaderboardManagerCS":
                c["rankingTemplate"] = {"template": "popup_ranking"}


# ---- The in-game dialogs and the toast ----
# A scene root of its own above every other canvas, kept across scene loads; the native services
# hand their alerts, prompts and toasts to it. Its buttons make no click sound: the sound manager
# is not theirs to rely on.

DIALOGS = "NativeDialogs"


def dialog_field(name, y, press):
    path = DIALOGS + "/Dialog/Panel/" + name
    return el(name, (0.5, 0.5), (0, y), (800, 120),
              comps=[image("", INK, 24, outlineWidth=4, outlineColor=MUTED),
                     {"type": "Button", "onClick": [click(DIALOGS, "NativeDialogs", press)]}],
              children=[el("Text", (0, 0.5), (36, 0), (730, 100), pivot=(0, 0.5),
                           comps=[text("", 50, WHITE, "left", outline=0)])]), path + "/Text"


def native_dialogs():
    panel = DIALOGS + "/Dialog/Panel/"
    field0, text0 = dialog_field("Field0", 20, "FocusField0")
    field1, text1 = dialog_field("Field1", -130, "FocusField1")
    colors = [[0.36, 0.34, 0.62, 1], CYAN, GREEN]
    buttons = [pill("Button%d" % i, (0, 0), (250, 120), colors[i], "OK",
                    [click(DIALOGS, "NativeDialogs", "PressButton%d" % i)], 48, INK if i else WHITE)
               for i in range(3)]
    buttons = [buttons[0]] + [flat(b) for b in buttons[1:]]
    for b in buttons:
        b["components"] = [c if c["type"] != "Button" else {"type": "Button", "onClick": c["onClick"][:1]}
                           for c in b["components"]]
    component = {"type": "NativeDialogs", "dialog": {"ref": DIALOGS + "/Dialog"},
                 "title": {"ref": panel + "Title"}, "message": {"ref": panel + "Message"},
                 "field0": {"ref": panel + "Field0"}, "field1": {"ref": panel + "Field1"},
                 "fieldText0": {"ref": text0}, "fieldText1": {"ref": text1},
                 "toast": {"ref": DIALOGS + "/Toast"}, "toastText": {"ref": DIALOGS + "/Toast/Text"},
                 "maxLength": 64, "textColor": WHITE, "placeholderColor": [0.55, 0.57, 0.7, 1]}
    for i in range(3):
        component["button%d" % i] = {"ref": panel + "Buttons/Button%d" % i}
        component["label%d" % i] = {"ref": panel + "Buttons/Button%d/Label" % i}
    return {"name": DIALOGS, "layer": "UI", "components": [canvas(40, in_screenshots=False), component], "children": [
        stretch("Dialog", active=False, children=[
            stretch("Backdrop", comps=[image("", SHADE, raycastTarget=True)]),
            el("Panel", (0.5, 0.5), (0, 80), (900, 800),
               comps=[image("", PANEL, 56, raycastTarget=True, outlineWidth=6, outlineColor=CYAN)],
               children=[
                   el("Title", (0.5, 1), (0, -90), (840, 100), comps=[text("", 66, CYAN, outline=5)]),
                   el("Message", (0.5, 1), (0, -185), (840, 70), comps=[text("", 40, MUTED, outline=0)]),
                   field0, field1,
                   el("Buttons", (0.5, 0), (0, 110), (840, 130), comps=[{"type": "LayoutRow", "spacing": 280}],
                      children=buttons),
               ]),
        ]),
        el("Toast", (0.5, 0), (0, 460), (960, 130), active=False,
           comps=[image("", [0.04, 0.03, 0.12, 0.92], 65)],
           children=[el("Text", size=(900, 110), comps=[text("", 44, WHITE, outline=0)])]),
    ]}


# ---- Writing ----

def compact(value, indent=0, width=112):
    """JSON with short objects and arrays on one line, longer ones broken per entry."""
    one = json.dumps(value, separators=(", ", ": "))
    if len(one) + indent <= width or not isinstance(value, (dict, list)) or not value:
        return one
    pad = " " * (indent + 2)
    if isinstance(value, list):
        items = [pad + compact(v, indent + 2, width) for v in value]
    else:
        items = ["%s%s: %s" % (pad, json.dumps(k), compact(v, indent + 2, width)) for k, v in value.items()]
    return ("[" if isinstance(value, list) else "{") + "\n" + ",\n".join(items) + "\n" + " " * indent + (
        "]" if isinstance(value, list) else "}")


def mark(value, tool, rewrites):
    """The value with a top-level "generated" member first, naming `tool` (its path from the
    repository top) and what it rewrites; the entries of other tools that write the file stay."""
    marks = dict(value.get("generated", {}))
    marks[tool] = rewrites
    return {"generated": dict(sorted(marks.items())), **{k: v for k, v in value.items() if k != "generated"}}


def write(path, value):
    with open(path, "w") as f:
        f.write(compact(value) + "\n")


TOOL = "tools/content/screens.py"


def main():
    with open(SCENE) as f:
        scene = json.load(f)
    objects = [o for o in scene["objects"] if o.get("name") not in ("Canvas", "Popups", "SongList", "DailyReward",
                                                                      "Premium", DIALOGS)]
    for o in objects:
        if o.get("name") == "CharacterSelection":
            o["children"] = [c for c in o.get("children", []) if c.get("name") != "UI"] + [carousel_labels()]
    services = [{"name": "DailyReward", "components": [{"type": "DailyRewardController"}]},
                {"name": "Premium", "components": [{"type": "PremiumFeaturesManager", "enablePremiumFeatures": True}]}]
    wire_ranking(objects)
    scene["objects"] = objects + services + [main_canvas(), popup_layer(), native_dialogs()]
    write(SCENE, mark(scene, TOOL, "the top-level objects Canvas, Popups, NativeDialogs, DailyReward and Premium, the UI labels "
                                   "under CharacterSelection and the leaderboard's rankingTemplate"))
    for name, value in (("popup_rateus", rate_us()), ("popup_songs", songs()), ("popup_gameover", game_over_popup()),
                        ("popup_pause", pause_popup()), ("popup_quit", quit_popup()),
                        ("popup_ranking", ranking_screen())):
        write(os.path.join(TEMPLATES, name + ".json"), mark(value, TOOL, "the whole file"))
    print("wrote", os.path.relpath(SCENE, TOP), "and 6 popup templates")


if __name__ == "__main__":
    sys.exit(main())
